#pragma once

#include "models/AccountOnlineModel.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class AccountModel;
class ConfigurationModel;
class ConfigurationOpenVPNModel;

// Everything the daemon needs for one OpenVPN connection: the entry's uid and name, the final
// configuration text with certificates and keys inlined, and OpenVPN's own user name and password.
class OpenVPNConfigurationModel {
public:
    // Empty when uid, name or configuration is empty; a present but empty user name or password
    // is stored as absent.
    static std::optional<OpenVPNConfigurationModel> create(const QString& uid, const QString& name,
        const QString& configuration, const std::optional<QString>& username, const std::optional<QString>& password);
    // Builds the description of an OpenVPN entry for an account; empty for an IKEv2 entry.
    static std::optional<OpenVPNConfigurationModel> create(
        const ConfigurationModel& configuration, const AccountModel& account);

    // "uid", "name", "configuration" and, when present, "username" and "password".
    QVariantMap serialize() const;
    static std::optional<OpenVPNConfigurationModel> deserialize(const QVariant& value);

    // The configuration normalised (lines trimmed, blank lines dropped, each line ended by a line
    // feed) with the one inline block for `tag` replaced or added at the end, holding `content`.
    static QString embedCertificateOrKey(const QString& configuration, const QString& tag, const QString& content);

    const QString& getUid() const { return m_uid; }
    const QString& getName() const { return m_name; }
    const QString& getConfiguration() const { return m_configuration; }
    const std::optional<QString>& getUsername() const { return m_username; }
    const std::optional<QString>& getPassword() const { return m_password; }

    bool operator==(const OpenVPNConfigurationModel& other) const;
    bool operator!=(const OpenVPNConfigurationModel& other) const { return !(*this == other); }

private:
    // Where OpenVPN's credentials come from for one account.
    struct Credentials {
        std::optional<QString> username;
        std::optional<QString> password;
        std::optional<QString> certificate;
        std::optional<QString> key;
    };

    OpenVPNConfigurationModel(const QString& uid, const QString& name, const QString& configuration,
        const std::optional<QString>& username, const std::optional<QString>& password);

    // The rules for online accounts.
    static Credentials extractCredentials(const ConfigurationModel& configuration,
        const ConfigurationOpenVPNModel& openvpn, const AccountOnlineModel::SignIn& signIn,
        const std::optional<AccountOpenVPNModel>& accountOpenVPN);

    static const QString _uidKey;
    static const QString _nameKey;
    static const QString _configurationKey;
    static const QString _usernameKey;
    static const QString _passwordKey;

    QString m_uid;
    QString m_name;
    QString m_configuration;
    std::optional<QString> m_username;
    std::optional<QString> m_password;
};
