/*
 * Implements the storage-form helpers. Time points go to and from ISO 8601 text at whole-second
 * precision through TimePoint's seconds-since-epoch helpers. Unsigned counts are read from
 * variants with clamping, and optional texts are read, filtered and written.
 */
#include "models/StorageForm.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace StorageForm {

bool isMap(const QVariant& value)
{
    const int type = value.userType();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

QString timeToText(TimePoint timePoint)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch(timePoint));
    // Converting the local time to a fixed offset of the same size keeps the instant. The ISO text
    // then ends in that offset, which a plain local time leaves out.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString localTimeToText(TimePoint timePoint)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch(timePoint)).toString(Qt::ISODateWithMs);
}

std::optional<TimePoint> timeFromText(const QString& text)
{
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dateTime.isValid()) {
        return std::nullopt;
    }
    // A text without a zone suffix is read as local time, so localTimeToText's output reads back
    // as the same second.
    return timePointFromSeconds(dateTime.toSecsSinceEpoch());
}

TimePoint timeOrZero(const QVariant& value)
{
    // An absent key gives an invalid variant. Its empty text fails to parse and yields the zero
    // time point.
    return timeFromText(value.toString()).value_or(TimePoint());
}

namespace {

// The largest double below 2^64; anything at or above it saturates.
template <typename Unsigned> Unsigned clampedUnsigned(const QVariant& value)
{
    constexpr Unsigned maximum = std::numeric_limits<Unsigned>::max();
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        // Written as a negated comparison so that NaN, for which every comparison is false, also
        // ends up here.
        if (!(number >= 0.0)) {
            return 0; // negative or NaN
        }
        // 2^digits is 2^64 for quint64 and 2^32 for quint32. For quint32, 4294967296.0 saturates
        // to 4294967295, while 3.7 truncates to 3.
        if (number >= std::ldexp(1.0, std::numeric_limits<Unsigned>::digits)) {
            return maximum;
        }
        return static_cast<Unsigned>(number);
    }
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Long) {
        const qlonglong number = value.toLongLong();
        if (number < 0) {
            return 0;
        }
        // The value is widened to quint64 before the comparison, so for quint32 a value such as
        // 5000000000 saturates instead of being cut down.
        return static_cast<quint64>(number) > maximum ? maximum : static_cast<Unsigned>(number);
    }
    bool ok = false;
    // Every other type, such as a string or an unsigned integer, goes through toULongLong. When
    // that conversion fails, for example for an absent value, the result is 0.
    const qulonglong number = value.toULongLong(&ok);
    if (!ok) {
        return 0;
    }
    return number > maximum ? maximum : static_cast<Unsigned>(number);
}

} // namespace

quint64 toUInt64(const QVariant& value)
{
    return clampedUnsigned<quint64>(value);
}

quint32 toUInt32(const QVariant& value)
{
    return clampedUnsigned<quint32>(value);
}

std::optional<QString> optionalString(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    return it->toString();
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

void insertOptional(QVariantMap& map, const QString& key, const std::optional<QString>& text)
{
    if (text) {
        map.insert(key, *text);
    }
}

} // namespace StorageForm
