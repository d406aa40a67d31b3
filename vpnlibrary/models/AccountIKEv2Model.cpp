#include "models/AccountIKEv2Model.h"

#include "models/StorageForm.h"

#include <QVariantMap>

const QString AccountIKEv2Model::_usernameKey = QStringLiteral("ikev2_username");
const QString AccountIKEv2Model::_passwordKey = QStringLiteral("ikev2_password");

AccountIKEv2Model::AccountIKEv2Model(const std::optional<QString>& username, const std::optional<QString>& password)
    : m_username(username)
    , m_password(password)
{
}

std::optional<AccountIKEv2Model> AccountIKEv2Model::create(
    const std::optional<QString>& username, const std::optional<QString>& password)
{
    AccountIKEv2Model model(StorageForm::nonEmpty(username), StorageForm::nonEmpty(password));
    if (!model.m_username && !model.m_password) {
        return std::nullopt;
    }
    return model;
}

QVariant AccountIKEv2Model::serialize() const
{
    QVariantMap map;
    StorageForm::insertOptional(map, _usernameKey, m_username);
    StorageForm::insertOptional(map, _passwordKey, m_password);
    return map;
}

std::optional<AccountIKEv2Model> AccountIKEv2Model::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(StorageForm::optionalString(map, _usernameKey), StorageForm::optionalString(map, _passwordKey));
}

bool AccountIKEv2Model::operator==(const AccountIKEv2Model& other) const
{
    return m_username == other.m_username && m_password == other.m_password;
}
