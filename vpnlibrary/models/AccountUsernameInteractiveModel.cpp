/*
 * Holds a sign-in of user name, optional e-mail and password, and converts it to and from a
 * QVariantMap. deserialize passes the read values back through create, so a stored map that lacks
 * either required text yields no record.
 */
#include "models/AccountUsernameInteractiveModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

const QString AccountUsernameInteractiveModel::_usernameKey = QStringLiteral("username");
const QString AccountUsernameInteractiveModel::_emailKey = QStringLiteral("email");
const QString AccountUsernameInteractiveModel::_passwordKey = QStringLiteral("password");

AccountUsernameInteractiveModel::AccountUsernameInteractiveModel(
    const QString& username, const std::optional<QString>& email, const QString& password)
    : m_username(username)
    , m_email(email)
    , m_password(password)
{
}

std::optional<AccountUsernameInteractiveModel> AccountUsernameInteractiveModel::create(
    const QString& username, const std::optional<QString>& email, const QString& password)
{
    if (username.isEmpty() || password.isEmpty()) {
        return std::nullopt;
    }
    // Only the e-mail is filtered; the user name and password are kept exactly as given,
    // surrounding spaces included.
    return AccountUsernameInteractiveModel(username, StorageForm::nonEmpty(email), password);
}

QVariant AccountUsernameInteractiveModel::serialize() const
{
    QVariantMap map { { _usernameKey, m_username }, { _passwordKey, m_password } };
    StorageForm::insertOptional(map, _emailKey, m_email);
    return map;
}

std::optional<AccountUsernameInteractiveModel> AccountUsernameInteractiveModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    // A missing key reads as an empty text through QVariant::toString, and create then rejects it
    // for the user name or the password.
    return create(map.value(_usernameKey).toString(), StorageForm::optionalString(map, _emailKey),
        map.value(_passwordKey).toString());
}

bool AccountUsernameInteractiveModel::operator==(const AccountUsernameInteractiveModel& other) const
{
    return m_username == other.m_username && m_email == other.m_email && m_password == other.m_password;
}
