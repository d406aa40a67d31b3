#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// OpenVPN credentials that the service issued to an online account.
class AccountOpenVPNModel {
public:
    // Empty when none of the four is present and non-empty; present but empty values are dropped.
    static std::optional<AccountOpenVPNModel> create(const std::optional<QString>& username,
        const std::optional<QString>& password, const std::optional<QString>& certificate,
        const std::optional<QString>& key);

    QVariant serialize() const;
    static std::optional<AccountOpenVPNModel> deserialize(const QVariant& value);

    const std::optional<QString>& getUsername() const { return m_username; }
    const std::optional<QString>& getPassword() const { return m_password; }
    const std::optional<QString>& getCertificate() const { return m_certificate; }
    const std::optional<QString>& getKey() const { return m_key; }

    bool operator==(const AccountOpenVPNModel& other) const;
    bool operator!=(const AccountOpenVPNModel& other) const { return !(*this == other); }

private:
    AccountOpenVPNModel(const std::optional<QString>& username, const std::optional<QString>& password,
        const std::optional<QString>& certificate, const std::optional<QString>& key);

    static const QString _usernameKey;
    static const QString _passwordKey;
    static const QString _certificateKey;
    static const QString _keyKey;

    std::optional<QString> m_username;
    std::optional<QString> m_password;
    std::optional<QString> m_certificate;
    std::optional<QString> m_key;
};
