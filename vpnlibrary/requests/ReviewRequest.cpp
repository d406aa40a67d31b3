/*
 * Moves the stored review state through three stages: waiting for the first prompt, waiting for
 * the second, and done. On its first call checkState seeds a first-stage state with no time; later
 * calls emit showAlert once the stored time has passed. reviewUsed ends the schedule from any
 * stage, laterUsed postpones the current stage by LaterDelay, and neverUsed advances one stage.
 */
#include "requests/ReviewRequest.h"

#include "core/SettingsManager.h"
#include "requests/Overloaded.h"

ReviewRequest::ReviewRequest(SettingsManager* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
}

void ReviewRequest::checkState()
{
    const auto stored = m_settings->fetchReviewStateModel();
    // This first call only creates the state, so no alert can come from it.
    if (!stored) {
        m_settings->storeReviewStateModel(
            ReviewStateModel::create(*ReviewStateModelWaitForFirstNotification::create(std::nullopt)));
        return;
    }
    const TimePoint now = currentTimePoint();
    // The alert is due only once the current time is strictly past the stage's next prompt time; a
    // done state never alerts.
    const bool due = std::visit(
        Overloaded {
            [now](const ReviewStateModelWaitForFirstNotification& state) { return now > state.getNextNotification(); },
            [now](const ReviewStateModelWaitForSecondNotification& state) { return now > state.getNextNotification(); },
            [](const ReviewStateModelDone&) { return false; } },
        stored->getState());
    if (due) {
        // The stored state is not changed here, so the alert repeats on every check until one of
        // the *Used methods records the user's choice.
        emit showAlert();
    }
}

void ReviewRequest::reviewUsed()
{
    // Stored unconditionally, even when no earlier state exists.
    m_settings->storeReviewStateModel(ReviewStateModel::create(*ReviewStateModelDone::create()));
}

void ReviewRequest::laterUsed()
{
    const auto stored = m_settings->fetchReviewStateModel();
    // Postponing does nothing until checkState has stored a state.
    if (!stored) {
        return;
    }
    // E.g. if pressed at time T, the stage stays the same and its next prompt becomes T plus
    // 604800 seconds.
    const TimePoint next = currentTimePoint() + LaterDelay;
    std::visit(Overloaded { [&](const ReviewStateModelWaitForFirstNotification&) {
                               m_settings->storeReviewStateModel(
                                   ReviewStateModel::create(*ReviewStateModelWaitForFirstNotification::create(next)));
                           },
                   [&](const ReviewStateModelWaitForSecondNotification&) {
                       m_settings->storeReviewStateModel(
                           ReviewStateModel::create(*ReviewStateModelWaitForSecondNotification::create(next)));
                   },
                   [](const ReviewStateModelDone&) {} },
        stored->getState());
}

void ReviewRequest::neverUsed()
{
    const auto stored = m_settings->fetchReviewStateModel();
    if (!stored) {
        return;
    }
    // Declining the first prompt starts the second stage with no time set, and declining the
    // second ends the schedule; a done state stays done, and with no stored state nothing happens.
    std::visit(Overloaded { [&](const ReviewStateModelWaitForFirstNotification&) {
                               m_settings->storeReviewStateModel(ReviewStateModel::create(
                                   *ReviewStateModelWaitForSecondNotification::create(std::nullopt)));
                           },
                   [&](const ReviewStateModelWaitForSecondNotification&) {
                       m_settings->storeReviewStateModel(ReviewStateModel::create(*ReviewStateModelDone::create()));
                   },
                   [](const ReviewStateModelDone&) {} },
        stored->getState());
}
