#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Small readers for values of API replies.
class ReplyValues {
public:
    // The value's text when the key is present (whatever its type), nothing otherwise.
    static std::optional<QString> presentText(const QVariantMap& map, const QString& key);
    // The text when present and not empty.
    static std::optional<QString> nonEmptyText(const QVariantMap& map, const QString& key);
    // A non-negative whole number; 0 when missing, negative, fractional beyond it or not a number.
    // Values beyond the type's range are clamped rather than wrapped.
    static quint64 unsignedNumber(const QVariantMap& map, const QString& key);
};
