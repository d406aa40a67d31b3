#pragma once

#include "models/ReviewStateModelDone.h"
#include "models/ReviewStateModelWaitForFirstNotification.h"
#include "models/ReviewStateModelWaitForSecondNotification.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

// Where the review prompt stands.
class ReviewStateModel {
public:
    using State = std::variant<ReviewStateModelWaitForFirstNotification, ReviewStateModelWaitForSecondNotification,
        ReviewStateModelDone>;

    // Never empty.
    static std::optional<ReviewStateModel> create(const State& state);

    // { "state": "waitForFirstNotification" | "waitForSecondNotification" | "done",
    //   "nextNotification": time of the next prompt (waiting states only) }
    QVariant serialize() const;
    // Empty for any other state name. A waiting state without a readable time is due after its
    // default delay, counted from now.
    static std::optional<ReviewStateModel> deserialize(const QVariant& value);

    const State& getState() const { return m_state; }

    bool operator==(const ReviewStateModel& other) const { return m_state == other.m_state; }
    bool operator!=(const ReviewStateModel& other) const { return !(*this == other); }

private:
    explicit ReviewStateModel(const State& state);

    static const QString _stateKey;
    static const QString _nextNotificationKey;
    static const QString _waitForFirstNotificationState;
    static const QString _waitForSecondNotificationState;
    static const QString _doneState;

    State m_state;
};
