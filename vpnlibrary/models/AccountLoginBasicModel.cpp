#include "models/AccountLoginBasicModel.h"

#include <QVariantMap>

const QString AccountLoginBasicModel::_loginKey = QStringLiteral("login");
const QString AccountLoginBasicModel::_passwordKey = QStringLiteral("password");

AccountLoginBasicModel::AccountLoginBasicModel(const QString& login, const QString& password)
    : m_login(login)
    , m_password(password)
{
}

std::optional<AccountLoginBasicModel> AccountLoginBasicModel::create(const QString& login, const QString& password)
{
    if (login.isEmpty() || password.isEmpty()) {
        return std::nullopt;
    }
    return AccountLoginBasicModel(login, password);
}

QVariant AccountLoginBasicModel::serialize() const
{
    return QVariantMap { { _loginKey, m_login }, { _passwordKey, m_password } };
}

std::optional<AccountLoginBasicModel> AccountLoginBasicModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_loginKey).toString(), map.value(_passwordKey).toString());
}

bool AccountLoginBasicModel::operator==(const AccountLoginBasicModel& other) const
{
    return m_login == other.m_login && m_password == other.m_password;
}
