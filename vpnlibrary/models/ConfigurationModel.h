#pragma once

#include "models/ConfigurationIKEv2Model.h"
#include "models/ConfigurationOpenVPNModel.h"
#include "models/ConfigurationTagModel.h"

#include <QFlags>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <variant>
#include <vector>

// Access flags of a server entry.
enum class ConfigurationFlag : quint32 {
    Subscription = 0x1,
    // Offered to accounts without an active subscription.
    ShowMember = 0x2,
    // Offered to accounts with an active subscription.
    ShowSubscriber = 0x4,
    // The user's own login name is the OpenVPN user name.
    IncludeClientUsername = 0x100,
    // The user's own password is the OpenVPN password.
    IncludeClientPassword = 0x200,
};
Q_DECLARE_FLAGS(ConfigurationFlags, ConfigurationFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ConfigurationFlags)

// One VPN server entry that the service offers, with its protocol-specific part.
class ConfigurationModel {
public:
    using Protocol = std::variant<ConfigurationOpenVPNModel, ConfigurationIKEv2Model>;

    // Empty when the uid, the name or the country is empty.
    static std::optional<ConfigurationModel> create(const QString& uid, const QString& name, const QString& country,
        ConfigurationFlags flags, const std::vector<ConfigurationTagModel>& tags, const Protocol& protocol);

    // Exactly one of "openvpn" and "ikev2" holds the protocol part.
    QVariantMap serialize() const;
    // Unreadable tags are skipped; the protocol is the OpenVPN part when it is valid, otherwise
    // the IKEv2 part when that is valid; without either there is no record.
    static std::optional<ConfigurationModel> deserialize(const QVariant& value);

    // The selection key everywhere.
    const QString& getUid() const { return m_uid; }
    const QString& getName() const { return m_name; }
    const QString& getCountry() const { return m_country; }
    ConfigurationFlags getFlags() const { return m_flags; }
    const std::vector<ConfigurationTagModel>& getTags() const { return m_tags; }
    const Protocol& getProtocol() const { return m_protocol; }
    // The protocol part of that kind, or null.
    const ConfigurationOpenVPNModel* getOpenVPN() const { return std::get_if<ConfigurationOpenVPNModel>(&m_protocol); }
    const ConfigurationIKEv2Model* getIKEv2() const { return std::get_if<ConfigurationIKEv2Model>(&m_protocol); }

    bool operator==(const ConfigurationModel& other) const;
    bool operator!=(const ConfigurationModel& other) const { return !(*this == other); }

private:
    ConfigurationModel(const QString& uid, const QString& name, const QString& country, ConfigurationFlags flags,
        const std::vector<ConfigurationTagModel>& tags, const Protocol& protocol);

    static const QString _uidKey;
    static const QString _nameKey;
    static const QString _countryKey;
    static const QString _flagsKey;
    static const QString _tagsKey;
    static const QString _openvpnKey;
    static const QString _ikev2Key;

    QString m_uid;
    QString m_name;
    QString m_country;
    ConfigurationFlags m_flags;
    std::vector<ConfigurationTagModel> m_tags;
    Protocol m_protocol;
};
