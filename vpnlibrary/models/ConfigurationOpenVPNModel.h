/*
 * Declares the OpenVPN part of a server entry, built only through create or deserialize. It also
 * declares the flags that mark which of its values the account's own credentials supply.
 */
#pragma once

#include <QFlags>
#include <QString>
#include <QVariantMap>

#include <optional>

// Which OpenVPN values come from the account's own credentials instead of the configuration.
enum class ConfigurationOpenVPNFlag : quint32 {
    // serialize writes these numbers, so renumbering one changes how stored maps are read.
    IncludeAccountClientCertificate = 0x1,
    IncludeAccountClientKey = 0x2,
    IncludeAccountUsername = 0x4,
    IncludeAccountPassword = 0x8,
};
// Makes ConfigurationOpenVPNFlags a QFlags type. The four single-bit values combine into any
// number from 0 to 15; for example, client certificate plus client key is 3.
Q_DECLARE_FLAGS(ConfigurationOpenVPNFlags, ConfigurationOpenVPNFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ConfigurationOpenVPNFlags)

// The OpenVPN part of a server entry.
class ConfigurationOpenVPNModel {
public:
    // Empty when the configuration text is empty; present but empty optional texts are dropped.
    static std::optional<ConfigurationOpenVPNModel> create(const QString& configuration,
        const std::optional<QString>& caCertificate, const std::optional<QString>& clientCertificate,
        const std::optional<QString>& clientKey, const std::optional<QString>& username,
        const std::optional<QString>& password, ConfigurationOpenVPNFlags flags);

    // Returns the map rather than a QVariant, so the entry that owns this part can nest it under
    // its own key.
    QVariantMap serialize() const;
    // Takes a QVariant, so a missing key's invalid value can be passed in directly, and it then
    // yields no record.
    static std::optional<ConfigurationOpenVPNModel> deserialize(const QVariant& value);

    // The OpenVPN configuration text template.
    const QString& getConfiguration() const { return m_configuration; }
    // These five are absent rather than empty, so callers test for presence, not for text length.
    const std::optional<QString>& getCaCertificate() const { return m_caCertificate; }
    const std::optional<QString>& getClientCertificate() const { return m_clientCertificate; }
    const std::optional<QString>& getClientKey() const { return m_clientKey; }
    const std::optional<QString>& getUsername() const { return m_username; }
    const std::optional<QString>& getPassword() const { return m_password; }
    ConfigurationOpenVPNFlags getFlags() const { return m_flags; }

    bool operator==(const ConfigurationOpenVPNModel& other) const;
    bool operator!=(const ConfigurationOpenVPNModel& other) const { return !(*this == other); }

private:
    // Private, so every instance has passed create's checks.
    ConfigurationOpenVPNModel(const QString& configuration, const std::optional<QString>& caCertificate,
        const std::optional<QString>& clientCertificate, const std::optional<QString>& clientKey,
        const std::optional<QString>& username, const std::optional<QString>& password,
        ConfigurationOpenVPNFlags flags);

    static const QString _configurationKey;
    static const QString _caCertificateKey;
    static const QString _clientCertificateKey;
    static const QString _clientKeyKey;
    static const QString _usernameKey;
    static const QString _passwordKey;
    static const QString _flagsKey;

    QString m_configuration;
    std::optional<QString> m_caCertificate;
    std::optional<QString> m_clientCertificate;
    std::optional<QString> m_clientKey;
    std::optional<QString> m_username;
    std::optional<QString> m_password;
    ConfigurationOpenVPNFlags m_flags;
};
