#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// An online sign-in with e-mail address and password.
class AccountEmailInteractiveModel {
public:
    // Empty when the e-mail or the password is empty.
    static std::optional<AccountEmailInteractiveModel> create(const QString& email, const QString& password);

    QVariant serialize() const;
    static std::optional<AccountEmailInteractiveModel> deserialize(const QVariant& value);

    const QString& getEmail() const { return m_email; }
    const QString& getPassword() const { return m_password; }

    bool operator==(const AccountEmailInteractiveModel& other) const;
    bool operator!=(const AccountEmailInteractiveModel& other) const { return !(*this == other); }

private:
    AccountEmailInteractiveModel(const QString& email, const QString& password);

    static const QString _emailKey;
    static const QString _passwordKey;

    QString m_email;
    QString m_password;
};
