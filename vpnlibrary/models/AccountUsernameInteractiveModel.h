#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// An online sign-in with a user name, an optional e-mail address and a password.
class AccountUsernameInteractiveModel {
public:
    // Empty when the user name or the password is empty; a present but empty e-mail is dropped.
    static std::optional<AccountUsernameInteractiveModel> create(
        const QString& username, const std::optional<QString>& email, const QString& password);

    QVariant serialize() const;
    static std::optional<AccountUsernameInteractiveModel> deserialize(const QVariant& value);

    const QString& getUsername() const { return m_username; }
    const std::optional<QString>& getEmail() const { return m_email; }
    const QString& getPassword() const { return m_password; }

    bool operator==(const AccountUsernameInteractiveModel& other) const;
    bool operator!=(const AccountUsernameInteractiveModel& other) const { return !(*this == other); }

private:
    AccountUsernameInteractiveModel(
        const QString& username, const std::optional<QString>& email, const QString& password);

    static const QString _usernameKey;
    static const QString _emailKey;
    static const QString _passwordKey;

    QString m_username;
    std::optional<QString> m_email;
    QString m_password;
};
