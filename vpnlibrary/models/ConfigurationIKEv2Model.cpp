/*
 * Holds the IKEv2 part of a server entry and converts it to and from a QVariantMap. create
 * requires an address and drops empty optional texts. deserialize reads each key and hands the
 * values to create, so stored data meets the same rules. The flags travel as one unsigned integer.
 */
#include "models/ConfigurationIKEv2Model.h"

#include "models/StorageForm.h"

const QString ConfigurationIKEv2Model::_addressKey = QStringLiteral("address");
const QString ConfigurationIKEv2Model::_certificateKey = QStringLiteral("certificate");
const QString ConfigurationIKEv2Model::_usernameKey = QStringLiteral("username");
const QString ConfigurationIKEv2Model::_passwordKey = QStringLiteral("password");
const QString ConfigurationIKEv2Model::_flagsKey = QStringLiteral("flags");

ConfigurationIKEv2Model::ConfigurationIKEv2Model(const QString& address, const std::optional<QString>& certificate,
    const std::optional<QString>& username, const std::optional<QString>& password, ConfigurationIKEv2Flags flags)
    : m_address(address)
    , m_certificate(certificate)
    , m_username(username)
    , m_password(password)
    , m_flags(flags)
{
}

std::optional<ConfigurationIKEv2Model> ConfigurationIKEv2Model::create(const QString& address,
    const std::optional<QString>& certificate, const std::optional<QString>& username,
    const std::optional<QString>& password, ConfigurationIKEv2Flags flags)
{
    if (address.isEmpty()) {
        return std::nullopt;
    }
    // Only the optional texts pass through StorageForm::nonEmpty; the address is kept as given, so
    // " " would be accepted.
    return ConfigurationIKEv2Model(address, StorageForm::nonEmpty(certificate), StorageForm::nonEmpty(username),
        StorageForm::nonEmpty(password), flags);
}

QVariantMap ConfigurationIKEv2Model::serialize() const
{
    // The address and the flags are always written, the flags as their raw bit value; for example,
    // both account flags give 3.
    QVariantMap map { { _addressKey, m_address }, { _flagsKey, static_cast<uint>(m_flags) } };
    StorageForm::insertOptional(map, _certificateKey, m_certificate);
    StorageForm::insertOptional(map, _usernameKey, m_username);
    StorageForm::insertOptional(map, _passwordKey, m_password);
    return map;
}

std::optional<ConfigurationIKEv2Model> ConfigurationIKEv2Model::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_addressKey).toString(), StorageForm::optionalString(map, _certificateKey),
        StorageForm::optionalString(map, _usernameKey), StorageForm::optionalString(map, _passwordKey),
        ConfigurationIKEv2Flags(QFlag(StorageForm::toUInt32(map.value(_flagsKey)))));
}

bool ConfigurationIKEv2Model::operator==(const ConfigurationIKEv2Model& other) const
{
    return m_address == other.m_address && m_certificate == other.m_certificate && m_username == other.m_username
        && m_password == other.m_password && m_flags == other.m_flags;
}
