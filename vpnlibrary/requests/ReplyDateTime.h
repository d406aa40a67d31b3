#pragma once

#include "models/TimePoint.h"

#include <QVariant>

#include <optional>

// Times in API replies: "yyyy-MM-dd HH:mm:ss", always UTC whatever the local time zone.
class ReplyDateTime {
public:
    // Nothing for a missing value or any other format.
    static std::optional<TimePoint> parse(const QVariant& value);
};
