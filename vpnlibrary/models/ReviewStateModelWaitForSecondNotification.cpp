/*
 * Builds the wait-for-second-showing state. When no due time is given, the due time becomes now
 * plus DefaultDelay.
 */
#include "models/ReviewStateModelWaitForSecondNotification.h"

ReviewStateModelWaitForSecondNotification::ReviewStateModelWaitForSecondNotification(TimePoint nextNotification)
    : m_nextNotification(nextNotification)
{
}

std::optional<ReviewStateModelWaitForSecondNotification> ReviewStateModelWaitForSecondNotification::create(
    const std::optional<TimePoint>& nextNotification)
{
    // A default-constructed TimePoint (the epoch) counts as no time, the same as an absent one.
    if (!nextNotification || *nextNotification == TimePoint()) {
        return ReviewStateModelWaitForSecondNotification(currentTimePoint() + DefaultDelay);
    }
    return ReviewStateModelWaitForSecondNotification(*nextNotification);
}
