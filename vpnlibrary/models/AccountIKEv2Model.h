#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// IKEv2 credentials that the service issued to an online account.
class AccountIKEv2Model {
public:
    // Empty when neither is present and non-empty; present but empty values are dropped.
    static std::optional<AccountIKEv2Model> create(
        const std::optional<QString>& username, const std::optional<QString>& password);

    QVariant serialize() const;
    static std::optional<AccountIKEv2Model> deserialize(const QVariant& value);

    const std::optional<QString>& getUsername() const { return m_username; }
    const std::optional<QString>& getPassword() const { return m_password; }

    bool operator==(const AccountIKEv2Model& other) const;
    bool operator!=(const AccountIKEv2Model& other) const { return !(*this == other); }

private:
    AccountIKEv2Model(const std::optional<QString>& username, const std::optional<QString>& password);

    static const QString _usernameKey;
    static const QString _passwordKey;

    std::optional<QString> m_username;
    std::optional<QString> m_password;
};
