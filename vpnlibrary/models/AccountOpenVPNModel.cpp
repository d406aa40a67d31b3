#include "models/AccountOpenVPNModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

const QString AccountOpenVPNModel::_usernameKey = QStringLiteral("openvpn_username");
const QString AccountOpenVPNModel::_passwordKey = QStringLiteral("openvpn_password");
const QString AccountOpenVPNModel::_certificateKey = QStringLiteral("openvpn_certificate");
const QString AccountOpenVPNModel::_keyKey = QStringLiteral("openvpn_key");

AccountOpenVPNModel::AccountOpenVPNModel(const std::optional<QString>& username, const std::optional<QString>& password,
    const std::optional<QString>& certificate, const std::optional<QString>& key)
    : m_username(username)
    , m_password(password)
    , m_certificate(certificate)
    , m_key(key)
{
}

std::optional<AccountOpenVPNModel> AccountOpenVPNModel::create(const std::optional<QString>& username,
    const std::optional<QString>& password, const std::optional<QString>& certificate,
    const std::optional<QString>& key)
{
    AccountOpenVPNModel model(StorageForm::nonEmpty(username), StorageForm::nonEmpty(password),
        StorageForm::nonEmpty(certificate), StorageForm::nonEmpty(key));
    if (!model.m_username && !model.m_password && !model.m_certificate && !model.m_key) {
        return std::nullopt;
    }
    return model;
}

QVariant AccountOpenVPNModel::serialize() const
{
    QVariantMap map;
    StorageForm::insertOptional(map, _usernameKey, m_username);
    StorageForm::insertOptional(map, _passwordKey, m_password);
    StorageForm::insertOptional(map, _certificateKey, m_certificate);
    StorageForm::insertOptional(map, _keyKey, m_key);
    return map;
}

std::optional<AccountOpenVPNModel> AccountOpenVPNModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(StorageForm::optionalString(map, _usernameKey), StorageForm::optionalString(map, _passwordKey),
        StorageForm::optionalString(map, _certificateKey), StorageForm::optionalString(map, _keyKey));
}

bool AccountOpenVPNModel::operator==(const AccountOpenVPNModel& other) const
{
    return m_username == other.m_username && m_password == other.m_password && m_certificate == other.m_certificate
        && m_key == other.m_key;
}
