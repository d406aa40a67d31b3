/*
 * Converts reply values without ever failing: each reader returns nothing or 0 in place of an
 * error, so callers need not check types first.
 */
#include "requests/ReplyValues.h"

#include <limits>

std::optional<QString> ReplyValues::presentText(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend()) {
        return std::nullopt;
    }
    return it.value().toString();
}

// Unlike presentText, this gives nothing both for a present but empty value and for a missing key.
std::optional<QString> ReplyValues::nonEmptyText(const QVariantMap& map, const QString& key)
{
    const QString text = map.value(key).toString();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

quint64 ReplyValues::unsignedNumber(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toULongLong();
    case QMetaType::LongLong:
    case QMetaType::Int: {
        // Zero and negative signed values give 0; e.g. -5 gives 0 and 42 gives 42.
        const qint64 whole = value.toLongLong();
        return whole > 0 ? static_cast<quint64>(whole) : 0;
    }
    case QMetaType::Double: {
        // JSON numbers arrive as doubles; casting a negative, NaN or too large double is undefined.
        const double number = value.toDouble();
        // The negated comparison also sends NaN to 0, since every comparison with NaN is false.
        if (!(number > 0)) {
            return 0;
        }
        // 2^64 is exact as a double, so anything at or above it saturates to the maximum, while
        // e.g. 3.9 truncates to 3.
        constexpr double limit = 18446744073709551616.0; // 2^64
        return number >= limit ? std::numeric_limits<quint64>::max() : static_cast<quint64>(number);
    }
    case QMetaType::QString: {
        bool ok = false;
        const quint64 parsed = value.toString().toULongLong(&ok);
        // A text such as "12abc" or "" fails to parse and gives 0.
        return ok ? parsed : 0;
    }
    default:
        return 0;
    }
}
