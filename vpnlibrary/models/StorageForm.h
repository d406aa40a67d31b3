#pragma once

#include "models/TimePoint.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Conversions shared by the records' storage forms (the variant maps that end up as JSON).
namespace StorageForm {

// True for a variant that holds a string-keyed map.
bool isMap(const QVariant& value);

// Local time in ISO 8601 with milliseconds and the UTC offset, e.g. "2025-03-01T12:00:00.000+01:00".
// The offset keeps the hour that repeats when daylight saving time ends unambiguous.
QString timeToText(TimePoint timePoint);
// Local time in ISO 8601 with milliseconds and no zone suffix, e.g. "2025-03-01T12:00:00.000".
QString localTimeToText(TimePoint timePoint);
// Reads both forms above (and UTC "Z"); absent when the text is no valid date and time.
std::optional<TimePoint> timeFromText(const QString& text);
// The stored time, or the zero time point when the text is missing or unreadable.
TimePoint timeOrZero(const QVariant& value);

// Unsigned numbers out of JSON (where they are doubles), clamped instead of overflowing.
quint64 toUInt64(const QVariant& value);
quint32 toUInt32(const QVariant& value);

// A present optional text when the key exists (its value may still be empty).
std::optional<QString> optionalString(const QVariantMap& map, const QString& key);
// The text when it is present and non-empty, otherwise absent.
std::optional<QString> nonEmpty(const std::optional<QString>& text);
// Writes the key only for a present text.
void insertOptional(QVariantMap& map, const QString& key, const std::optional<QString>& text);

} // namespace StorageForm
