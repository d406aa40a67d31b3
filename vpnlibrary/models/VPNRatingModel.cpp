/*
 * Holds one connection rating for a server entry and converts it to and from a string-keyed
 * variant map. create is the only way to build one. It requires a configuration identifier and a
 * server address and turns a zero rating date and an empty message into absent fields. It keeps
 * isGood as given, so unrated (absent) stays distinct from rated bad (false).
 */
#include "models/VPNRatingModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

// These are the keys of the stored map. A rating whose stored identifier or address key is missing
// cannot be read back.
const QString VPNRatingModel::_configurationIDKey = QStringLiteral("configuration_id");
const QString VPNRatingModel::_serverIPKey = QStringLiteral("server_ip");
const QString VPNRatingModel::_checkDateKey = QStringLiteral("check_date");
const QString VPNRatingModel::_ratingDateKey = QStringLiteral("rating_date");
const QString VPNRatingModel::_isGoodKey = QStringLiteral("is_good");
const QString VPNRatingModel::_messageKey = QStringLiteral("message");

VPNRatingModel::VPNRatingModel(const QString& configurationID, const QString& serverIP, TimePoint checkDate,
    const std::optional<TimePoint>& ratingDate, const std::optional<bool>& isGood,
    const std::optional<QString>& message)
    : m_configurationID(configurationID)
    , m_serverIP(serverIP)
    , m_checkDate(checkDate)
    , m_ratingDate(ratingDate)
    , m_isGood(isGood)
    , m_message(message)
{
}

std::optional<VPNRatingModel> VPNRatingModel::create(const QString& configurationID, const QString& serverIP,
    TimePoint checkDate, const std::optional<TimePoint>& ratingDate, const std::optional<bool>& isGood,
    const std::optional<QString>& message)
{
    if (configurationID.isEmpty() || serverIP.isEmpty()) {
        return std::nullopt;
    }
    // Only the rating date is normalized; a zero check date is kept as it is.
    const auto rated = ratingDate && *ratingDate != TimePoint() ? ratingDate : std::nullopt;
    return VPNRatingModel(configurationID, serverIP, checkDate, rated, isGood, StorageForm::nonEmpty(message));
}

QVariant VPNRatingModel::serialize() const
{
    // Identifier, address and check date are always written; the other three fields only when
    // present.
    QVariantMap map {
        { _configurationIDKey, m_configurationID },
        { _serverIPKey, m_serverIP },
        { _checkDateKey, StorageForm::timeToText(m_checkDate) },
    };
    if (m_ratingDate) {
        map.insert(_ratingDateKey, StorageForm::timeToText(*m_ratingDate));
    }
    if (m_isGood) {
        map.insert(_isGoodKey, *m_isGood);
    }
    StorageForm::insertOptional(map, _messageKey, m_message);
    return map;
}

std::optional<VPNRatingModel> VPNRatingModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    std::optional<bool> isGood;
    // The key's presence is checked first, because calling toBool on a missing key would turn an
    // unrated entry into a false rating.
    if (map.contains(_isGoodKey)) {
        isGood = map.value(_isGoodKey).toBool();
    }
    // A missing identifier or address reads as empty text, so create rejects the element. A
    // missing check date becomes the zero time point and is kept.
    return create(map.value(_configurationIDKey).toString(), map.value(_serverIPKey).toString(),
        StorageForm::timeOrZero(map.value(_checkDateKey)), StorageForm::timeOrZero(map.value(_ratingDateKey)), isGood,
        map.value(_messageKey).toString());
}

bool VPNRatingModel::operator==(const VPNRatingModel& other) const
{
    return m_configurationID == other.m_configurationID && m_serverIP == other.m_serverIP
        && m_checkDate == other.m_checkDate && m_ratingDate == other.m_ratingDate && m_isGood == other.m_isGood
        && m_message == other.m_message;
}
