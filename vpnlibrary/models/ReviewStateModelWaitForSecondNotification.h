#pragma once

#include "models/TimePoint.h"

#include <optional>

// The review prompt waits until its second showing.
class ReviewStateModelWaitForSecondNotification {
public:
    // How long the prompt waits when no time is given.
    static constexpr std::chrono::seconds DefaultDelay { 5184000 }; // 60 days

    // Never empty. An absent or zero time means now (whole seconds) plus the default delay.
    static std::optional<ReviewStateModelWaitForSecondNotification> create(
        const std::optional<TimePoint>& nextNotification);

    TimePoint getNextNotification() const { return m_nextNotification; }

    bool operator==(const ReviewStateModelWaitForSecondNotification& other) const
    {
        return m_nextNotification == other.m_nextNotification;
    }
    bool operator!=(const ReviewStateModelWaitForSecondNotification& other) const { return !(*this == other); }

private:
    explicit ReviewStateModelWaitForSecondNotification(TimePoint nextNotification);

    TimePoint m_nextNotification;
};
