/*
 * Holds the OpenVPN part of a server entry: a configuration text, optional certificate, key and
 * credential texts, and flags. It converts this to and from a QVariantMap. create demands a
 * non-empty configuration text and drops empty optional texts. deserialize hands every read value
 * to create, so stored data obeys the same rules, and serialize writes the flags as one unsigned
 * integer.
 */
#include "models/ConfigurationOpenVPNModel.h"

#include "models/StorageForm.h"

// Map keys shared by serialize and deserialize; renaming one leaves values stored under the old
// name unread.
const QString ConfigurationOpenVPNModel::_configurationKey = QStringLiteral("configuration");
const QString ConfigurationOpenVPNModel::_caCertificateKey = QStringLiteral("ca_certificate");
const QString ConfigurationOpenVPNModel::_clientCertificateKey = QStringLiteral("client_certificate");
const QString ConfigurationOpenVPNModel::_clientKeyKey = QStringLiteral("client_key");
const QString ConfigurationOpenVPNModel::_usernameKey = QStringLiteral("username");
const QString ConfigurationOpenVPNModel::_passwordKey = QStringLiteral("password");
const QString ConfigurationOpenVPNModel::_flagsKey = QStringLiteral("flags");

ConfigurationOpenVPNModel::ConfigurationOpenVPNModel(const QString& configuration,
    const std::optional<QString>& caCertificate, const std::optional<QString>& clientCertificate,
    const std::optional<QString>& clientKey, const std::optional<QString>& username,
    const std::optional<QString>& password, ConfigurationOpenVPNFlags flags)
    : m_configuration(configuration)
    , m_caCertificate(caCertificate)
    , m_clientCertificate(clientCertificate)
    , m_clientKey(clientKey)
    , m_username(username)
    , m_password(password)
    , m_flags(flags)
{
}

std::optional<ConfigurationOpenVPNModel> ConfigurationOpenVPNModel::create(const QString& configuration,
    const std::optional<QString>& caCertificate, const std::optional<QString>& clientCertificate,
    const std::optional<QString>& clientKey, const std::optional<QString>& username,
    const std::optional<QString>& password, ConfigurationOpenVPNFlags flags)
{
    if (configuration.isEmpty()) {
        return std::nullopt;
    }
    // Only the five optional texts are filtered; once it is not empty, the configuration text is
    // kept as given.
    return ConfigurationOpenVPNModel(configuration, StorageForm::nonEmpty(caCertificate),
        StorageForm::nonEmpty(clientCertificate), StorageForm::nonEmpty(clientKey), StorageForm::nonEmpty(username),
        StorageForm::nonEmpty(password), flags);
}

QVariantMap ConfigurationOpenVPNModel::serialize() const
{
    // The configuration and the flags are always written, the flags as raw bits; for example,
    // username and password taken from the account give 0x4|0x8 = 12.
    QVariantMap map { { _configurationKey, m_configuration }, { _flagsKey, static_cast<uint>(m_flags) } };
    StorageForm::insertOptional(map, _caCertificateKey, m_caCertificate);
    StorageForm::insertOptional(map, _clientCertificateKey, m_clientCertificate);
    StorageForm::insertOptional(map, _clientKeyKey, m_clientKey);
    StorageForm::insertOptional(map, _usernameKey, m_username);
    StorageForm::insertOptional(map, _passwordKey, m_password);
    return map;
}

std::optional<ConfigurationOpenVPNModel> ConfigurationOpenVPNModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    // A missing configuration key reads as an empty text, so create returns no record. The
    // enclosing entry relies on this to fall back to the IKEv2 part.
    return create(map.value(_configurationKey).toString(), StorageForm::optionalString(map, _caCertificateKey),
        StorageForm::optionalString(map, _clientCertificateKey), StorageForm::optionalString(map, _clientKeyKey),
        StorageForm::optionalString(map, _usernameKey), StorageForm::optionalString(map, _passwordKey),
        ConfigurationOpenVPNFlags(QFlag(StorageForm::toUInt32(map.value(_flagsKey)))));
}

bool ConfigurationOpenVPNModel::operator==(const ConfigurationOpenVPNModel& other) const
{
    // All seven fields count, so two parts that differ only in flags are unequal.
    return m_configuration == other.m_configuration && m_caCertificate == other.m_caCertificate
        && m_clientCertificate == other.m_clientCertificate && m_clientKey == other.m_clientKey
        && m_username == other.m_username && m_password == other.m_password && m_flags == other.m_flags;
}
