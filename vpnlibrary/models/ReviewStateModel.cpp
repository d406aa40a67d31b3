/*
 * Wraps a variant of three review states and converts it to and from a map. serialize() tags the
 * state by name and adds the next prompt time for the two waiting states only. deserialize() picks
 * the state by its name and builds it through that state's own create(). Any state name it does
 * not know makes the result empty.
 */
#include "models/ReviewStateModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

const QString ReviewStateModel::_stateKey = QStringLiteral("state");
const QString ReviewStateModel::_nextNotificationKey = QStringLiteral("nextNotification");
const QString ReviewStateModel::_waitForFirstNotificationState = QStringLiteral("waitForFirstNotification");
const QString ReviewStateModel::_waitForSecondNotificationState = QStringLiteral("waitForSecondNotification");
const QString ReviewStateModel::_doneState = QStringLiteral("done");

ReviewStateModel::ReviewStateModel(const State& state)
    : m_state(state)
{
}

std::optional<ReviewStateModel> ReviewStateModel::create(const State& state)
{
    return ReviewStateModel(state);
}

QVariant ReviewStateModel::serialize() const
{
    QVariantMap map;
    if (const auto* first = std::get_if<ReviewStateModelWaitForFirstNotification>(&m_state)) {
        map.insert(_stateKey, _waitForFirstNotificationState);
        map.insert(_nextNotificationKey, StorageForm::timeToText(first->getNextNotification()));
    } else if (const auto* second = std::get_if<ReviewStateModelWaitForSecondNotification>(&m_state)) {
        map.insert(_stateKey, _waitForSecondNotificationState);
        map.insert(_nextNotificationKey, StorageForm::timeToText(second->getNextNotification()));
    } else {
        map.insert(_stateKey, _doneState);
    }
    return map;
}

std::optional<ReviewStateModel> ReviewStateModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    const QString state = map.value(_stateKey).toString();
    // Read before choosing the state because both waiting states need it; the "done" state ignores
    // it.
    const TimePoint next = StorageForm::timeOrZero(map.value(_nextNotificationKey));
    if (state == _waitForFirstNotificationState) {
        // Dereferenced without a check: this state's create() returns a value on every path.
        return create(*ReviewStateModelWaitForFirstNotification::create(next));
    }
    if (state == _waitForSecondNotificationState) {
        return create(*ReviewStateModelWaitForSecondNotification::create(next));
    }
    if (state == _doneState) {
        return create(*ReviewStateModelDone::create());
    }
    // An empty or non-map value reads as an empty state name and ends here.
    return std::nullopt;
}
