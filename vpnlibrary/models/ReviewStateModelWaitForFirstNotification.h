#pragma once

#include "models/TimePoint.h"

#include <optional>

// The review prompt waits until its first showing.
class ReviewStateModelWaitForFirstNotification {
public:
    // How long the prompt waits when no time is given.
    static constexpr std::chrono::seconds DefaultDelay { 864000 }; // 10 days

    // Never empty. An absent or zero time means now (whole seconds) plus the default delay.
    static std::optional<ReviewStateModelWaitForFirstNotification> create(
        const std::optional<TimePoint>& nextNotification);

    TimePoint getNextNotification() const { return m_nextNotification; }

    bool operator==(const ReviewStateModelWaitForFirstNotification& other) const
    {
        return m_nextNotification == other.m_nextNotification;
    }
    bool operator!=(const ReviewStateModelWaitForFirstNotification& other) const { return !(*this == other); }

private:
    explicit ReviewStateModelWaitForFirstNotification(TimePoint nextNotification);

    TimePoint m_nextNotification;
};
