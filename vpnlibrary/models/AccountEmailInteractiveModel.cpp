#include "models/AccountEmailInteractiveModel.h"

#include <QVariantMap>

const QString AccountEmailInteractiveModel::_emailKey = QStringLiteral("email");
const QString AccountEmailInteractiveModel::_passwordKey = QStringLiteral("password");

AccountEmailInteractiveModel::AccountEmailInteractiveModel(const QString& email, const QString& password)
    : m_email(email)
    , m_password(password)
{
}

std::optional<AccountEmailInteractiveModel> AccountEmailInteractiveModel::create(
    const QString& email, const QString& password)
{
    if (email.isEmpty() || password.isEmpty()) {
        return std::nullopt;
    }
    return AccountEmailInteractiveModel(email, password);
}

QVariant AccountEmailInteractiveModel::serialize() const
{
    return QVariantMap { { _emailKey, m_email }, { _passwordKey, m_password } };
}

std::optional<AccountEmailInteractiveModel> AccountEmailInteractiveModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_emailKey).toString(), map.value(_passwordKey).toString());
}

bool AccountEmailInteractiveModel::operator==(const AccountEmailInteractiveModel& other) const
{
    return m_email == other.m_email && m_password == other.m_password;
}
