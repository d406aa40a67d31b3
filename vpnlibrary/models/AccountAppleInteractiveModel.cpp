#include "models/AccountAppleInteractiveModel.h"

#include <QVariantMap>

const QString AccountAppleInteractiveModel::_idKey = QStringLiteral("apple_id");
const QString AccountAppleInteractiveModel::_nameKey = QStringLiteral("apple_name");
const QString AccountAppleInteractiveModel::_idTokenKey = QStringLiteral("apple_id_token");

AccountAppleInteractiveModel::AccountAppleInteractiveModel(
    const QString& id, const QString& name, const QString& idToken)
    : m_id(id)
    , m_name(name)
    , m_idToken(idToken)
{
}

std::optional<AccountAppleInteractiveModel> AccountAppleInteractiveModel::create(
    const QString& id, const QString& name, const QString& idToken)
{
    if (id.isEmpty() || name.isEmpty() || idToken.isEmpty()) {
        return std::nullopt;
    }
    return AccountAppleInteractiveModel(id, name, idToken);
}

QVariant AccountAppleInteractiveModel::serialize() const
{
    return QVariantMap { { _idKey, m_id }, { _nameKey, m_name }, { _idTokenKey, m_idToken } };
}

std::optional<AccountAppleInteractiveModel> AccountAppleInteractiveModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_idKey).toString(), map.value(_nameKey).toString(), map.value(_idTokenKey).toString());
}

bool AccountAppleInteractiveModel::operator==(const AccountAppleInteractiveModel& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_idToken == other.m_idToken;
}
