#include "models/AccountGoogleInteractiveModel.h"

#include <QVariantMap>

const QString AccountGoogleInteractiveModel::_nameKey = QStringLiteral("google_name");
const QString AccountGoogleInteractiveModel::_idTokenKey = QStringLiteral("google_id_token");
const QString AccountGoogleInteractiveModel::_refreshTokenKey = QStringLiteral("google_refresh_token");

AccountGoogleInteractiveModel::AccountGoogleInteractiveModel(
    const QString& name, const QString& idToken, const QString& refreshToken)
    : m_name(name)
    , m_idToken(idToken)
    , m_refreshToken(refreshToken)
{
}

std::optional<AccountGoogleInteractiveModel> AccountGoogleInteractiveModel::create(
    const QString& name, const QString& idToken, const QString& refreshToken)
{
    if (name.isEmpty() || idToken.isEmpty() || refreshToken.isEmpty()) {
        return std::nullopt;
    }
    return AccountGoogleInteractiveModel(name, idToken, refreshToken);
}

QVariant AccountGoogleInteractiveModel::serialize() const
{
    return QVariantMap { { _nameKey, m_name }, { _idTokenKey, m_idToken }, { _refreshTokenKey, m_refreshToken } };
}

std::optional<AccountGoogleInteractiveModel> AccountGoogleInteractiveModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(
        map.value(_nameKey).toString(), map.value(_idTokenKey).toString(), map.value(_refreshTokenKey).toString());
}

bool AccountGoogleInteractiveModel::operator==(const AccountGoogleInteractiveModel& other) const
{
    return m_name == other.m_name && m_idToken == other.m_idToken && m_refreshToken == other.m_refreshToken;
}
