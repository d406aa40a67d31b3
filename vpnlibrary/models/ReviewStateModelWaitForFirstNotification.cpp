/*
 * Holds the time the first review prompt is due, fixed at construction.
 */
#include "models/ReviewStateModelWaitForFirstNotification.h"

ReviewStateModelWaitForFirstNotification::ReviewStateModelWaitForFirstNotification(TimePoint nextNotification)
    : m_nextNotification(nextNotification)
{
}

std::optional<ReviewStateModelWaitForFirstNotification> ReviewStateModelWaitForFirstNotification::create(
    const std::optional<TimePoint>& nextNotification)
{
    // A missing or zero time becomes currentTimePoint() plus DefaultDelay, so create() always
    // returns a value.
    if (!nextNotification || *nextNotification == TimePoint()) {
        return ReviewStateModelWaitForFirstNotification(currentTimePoint() + DefaultDelay);
    }
    return ReviewStateModelWaitForFirstNotification(*nextNotification);
}
