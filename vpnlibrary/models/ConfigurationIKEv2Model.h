/*
 * Declares the IKEv2 part of a server entry, whose instances come only from create or deserialize.
 * It also declares the flags that say which of its values the account's own credentials replace.
 */
#pragma once

#include <QFlags>
#include <QString>
#include <QVariantMap>

#include <optional>

// Which IKEv2 values come from the account's own credentials instead of the configuration.
enum class ConfigurationIKEv2Flag : quint32 {
    // serialize writes these values, so renumbering them changes the meaning of stored maps.
    IncludeAccountUsername = 0x1,
    IncludeAccountPassword = 0x2,
};
// Defines ConfigurationIKEv2Flags as QFlags over the enum, so values combine with |, as in
// IncludeAccountUsername | IncludeAccountPassword.
Q_DECLARE_FLAGS(ConfigurationIKEv2Flags, ConfigurationIKEv2Flag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ConfigurationIKEv2Flags)

// The IKEv2 part of a server entry.
class ConfigurationIKEv2Model {
public:
    // Empty when the address is empty; present but empty optional texts are dropped.
    static std::optional<ConfigurationIKEv2Model> create(const QString& address,
        const std::optional<QString>& certificate, const std::optional<QString>& username,
        const std::optional<QString>& password, ConfigurationIKEv2Flags flags);

    // Returns the map itself rather than a QVariant, so the enclosing entry can insert it under
    // its own key.
    QVariantMap serialize() const;
    static std::optional<ConfigurationIKEv2Model> deserialize(const QVariant& value);

    const QString& getAddress() const { return m_address; }
    const std::optional<QString>& getCertificate() const { return m_certificate; }
    const std::optional<QString>& getUsername() const { return m_username; }
    const std::optional<QString>& getPassword() const { return m_password; }
    ConfigurationIKEv2Flags getFlags() const { return m_flags; }

    bool operator==(const ConfigurationIKEv2Model& other) const;
    bool operator!=(const ConfigurationIKEv2Model& other) const { return !(*this == other); }

private:
    ConfigurationIKEv2Model(const QString& address, const std::optional<QString>& certificate,
        const std::optional<QString>& username, const std::optional<QString>& password, ConfigurationIKEv2Flags flags);

    static const QString _addressKey;
    static const QString _certificateKey;
    static const QString _usernameKey;
    static const QString _passwordKey;
    static const QString _flagsKey;

    QString m_address;
    std::optional<QString> m_certificate;
    // Absent rather than empty, because create turns empty texts into nothing.
    std::optional<QString> m_username;
    std::optional<QString> m_password;
    ConfigurationIKEv2Flags m_flags;
};
