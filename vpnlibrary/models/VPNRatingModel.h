/*
 * Declares the rating record. create requires a configuration identifier and a server address, and
 * the record also holds a check date. The rating date, verdict and message are optional and are
 * absent rather than empty.
 */
#pragma once

#include "models/TimePoint.h"

#include <QString>
#include <QVariant>

#include <optional>

// The user's rating of the connection quality with one server entry.
class VPNRatingModel {
public:
    // Empty when the configuration identifier or the server address is empty. Empty texts and
    // a zero rating date count as absent.
    static std::optional<VPNRatingModel> create(const QString& configurationID, const QString& serverIP,
        TimePoint checkDate, const std::optional<TimePoint>& ratingDate, const std::optional<bool>& isGood,
        const std::optional<QString>& message);

    // Gives a map with the identifier, address and check date, plus each optional field that is
    // present.
    QVariant serialize() const;
    // Gives no record when the stored identifier or address is missing or empty.
    static std::optional<VPNRatingModel> deserialize(const QVariant& value);

    const QString& getConfigurationID() const { return m_configurationID; }
    const QString& getServerIP() const { return m_serverIP; }
    TimePoint getCheckDate() const { return m_checkDate; }
    const std::optional<TimePoint>& getRatingDate() const { return m_ratingDate; }
    const std::optional<bool>& getIsGood() const { return m_isGood; }
    const std::optional<QString>& getMessage() const { return m_message; }

    bool operator==(const VPNRatingModel& other) const;
    bool operator!=(const VPNRatingModel& other) const { return !(*this == other); }

private:
    VPNRatingModel(const QString& configurationID, const QString& serverIP, TimePoint checkDate,
        const std::optional<TimePoint>& ratingDate, const std::optional<bool>& isGood,
        const std::optional<QString>& message);

    static const QString _configurationIDKey;
    static const QString _serverIPKey;
    static const QString _checkDateKey;
    static const QString _ratingDateKey;
    static const QString _isGoodKey;
    static const QString _messageKey;

    QString m_configurationID;
    QString m_serverIP;
    // Always present; a record read without a check date holds the zero time point.
    TimePoint m_checkDate;
    std::optional<TimePoint> m_ratingDate;
    // Absent means not rated; false means rated as bad.
    std::optional<bool> m_isGood;
    std::optional<QString> m_message;
};
