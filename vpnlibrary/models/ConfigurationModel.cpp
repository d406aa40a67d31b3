/*
 * Holds one server entry with its tags and exactly one protocol part, and converts it to and from
 * a QVariantMap. serialize nests each tag's map in a list and puts the protocol part under a key
 * chosen by its kind. deserialize rebuilds the tags and the protocol first, then passes everything
 * to create. create rejects entries that lack a uid, name or country.
 */
#include "models/ConfigurationModel.h"

#include "models/StorageForm.h"

const QString ConfigurationModel::_uidKey = QStringLiteral("uid");
const QString ConfigurationModel::_nameKey = QStringLiteral("name");
const QString ConfigurationModel::_countryKey = QStringLiteral("country");
const QString ConfigurationModel::_flagsKey = QStringLiteral("flags");
const QString ConfigurationModel::_tagsKey = QStringLiteral("tags");
const QString ConfigurationModel::_openvpnKey = QStringLiteral("openvpn");
const QString ConfigurationModel::_ikev2Key = QStringLiteral("ikev2");

ConfigurationModel::ConfigurationModel(const QString& uid, const QString& name, const QString& country,
    ConfigurationFlags flags, const std::vector<ConfigurationTagModel>& tags, const Protocol& protocol)
    : m_uid(uid)
    , m_name(name)
    , m_country(country)
    , m_flags(flags)
    , m_tags(tags)
    , m_protocol(protocol)
{
}

std::optional<ConfigurationModel> ConfigurationModel::create(const QString& uid, const QString& name,
    const QString& country, ConfigurationFlags flags, const std::vector<ConfigurationTagModel>& tags,
    const Protocol& protocol)
{
    if (uid.isEmpty() || name.isEmpty() || country.isEmpty()) {
        return std::nullopt;
    }
    return ConfigurationModel(uid, name, country, flags, tags, protocol);
}

QVariantMap ConfigurationModel::serialize() const
{
    QVariantList tags;
    // Tags keep their order in the list.
    for (const ConfigurationTagModel& tag : m_tags) {
        tags.append(tag.serialize());
    }
    QVariantMap map {
        { _uidKey, m_uid },
        { _nameKey, m_name },
        { _countryKey, m_country },
        { _flagsKey, static_cast<uint>(m_flags) },
        { _tagsKey, tags },
    };
    // The variant holds one of the two kinds, so only one protocol key is written.
    if (const auto* openvpn = getOpenVPN()) {
        map.insert(_openvpnKey, openvpn->serialize());
    } else if (const auto* ikev2 = getIKEv2()) {
        map.insert(_ikev2Key, ikev2->serialize());
    }
    return map;
}

std::optional<ConfigurationModel> ConfigurationModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    std::vector<ConfigurationTagModel> tags;
    for (const QVariant& element : map.value(_tagsKey).toList()) {
        if (auto tag = ConfigurationTagModel::deserialize(element)) {
            tags.push_back(*tag);
        }
    }
    std::optional<Protocol> protocol;
    // A missing openvpn key gives an invalid QVariant whose map is empty, so the OpenVPN part
    // fails on its empty configuration text and the IKEv2 part is tried. When both keys are
    // readable, OpenVPN wins.
    if (auto openvpn = ConfigurationOpenVPNModel::deserialize(map.value(_openvpnKey))) {
        protocol = Protocol(*openvpn);
    } else if (auto ikev2 = ConfigurationIKEv2Model::deserialize(map.value(_ikev2Key))) {
        protocol = Protocol(*ikev2);
    } else {
        // Returns before create, so an entry with a good uid but no readable protocol is dropped
        // all the same.
        return std::nullopt;
    }
    return create(map.value(_uidKey).toString(), map.value(_nameKey).toString(), map.value(_countryKey).toString(),
        ConfigurationFlags(QFlag(StorageForm::toUInt32(map.value(_flagsKey)))), tags, *protocol);
}

bool ConfigurationModel::operator==(const ConfigurationModel& other) const
{
    return m_uid == other.m_uid && m_name == other.m_name && m_country == other.m_country && m_flags == other.m_flags
        && m_tags == other.m_tags && m_protocol == other.m_protocol;
}
