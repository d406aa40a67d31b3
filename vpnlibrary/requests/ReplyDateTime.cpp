#include "requests/ReplyDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

std::optional<TimePoint> ReplyDateTime::parse(const QVariant& value)
{
    if (value.type() != QVariant::String) {
        return std::nullopt;
    }
    const QString text = value.toString();
    // Date and time are read apart: parsing the whole text would go through local time, where a
    // daylight-saving gap makes some valid UTC texts invalid or shifted.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(parts.at(0), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts.at(1), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return timePointFromSeconds(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
}
