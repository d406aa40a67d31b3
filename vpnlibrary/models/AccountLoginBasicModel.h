#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A plain login with stored credentials.
class AccountLoginBasicModel {
public:
    // Empty when the login or the password is empty.
    static std::optional<AccountLoginBasicModel> create(const QString& login, const QString& password);

    QVariant serialize() const;
    static std::optional<AccountLoginBasicModel> deserialize(const QVariant& value);

    const QString& getLogin() const { return m_login; }
    const QString& getPassword() const { return m_password; }

    bool operator==(const AccountLoginBasicModel& other) const;
    bool operator!=(const AccountLoginBasicModel& other) const { return !(*this == other); }

private:
    AccountLoginBasicModel(const QString& login, const QString& password);

    static const QString _loginKey;
    static const QString _passwordKey;

    QString m_login;
    QString m_password;
};
