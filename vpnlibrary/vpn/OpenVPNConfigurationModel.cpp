/*
 * Builds the description sent to the daemon with a connect. It takes an entry's OpenVPN text and
 * embeds the CA, client certificate and key as inline blocks. A user name and password are chosen
 * from the entry, the account or the sign-in according to flags. The checked create rejects an
 * empty uid, name or text and turns empty credentials into absent ones. serialize writes the
 * fields under fixed keys, and deserialize reads them back through the checked create.
 */
#include "vpn/OpenVPNConfigurationModel.h"

#include "models/AccountModel.h"
#include "models/ConfigurationModel.h"

#include <QStringList>

#include <variant>

const QString OpenVPNConfigurationModel::_uidKey = QStringLiteral("uid");
const QString OpenVPNConfigurationModel::_nameKey = QStringLiteral("name");
const QString OpenVPNConfigurationModel::_configurationKey = QStringLiteral("configuration");
const QString OpenVPNConfigurationModel::_usernameKey = QStringLiteral("username");
const QString OpenVPNConfigurationModel::_passwordKey = QStringLiteral("password");

namespace {

// An empty string counts as absent, so a description never carries an empty user name or password.
std::optional<QString> presentNonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// White space as the C library's isspace() classifies it in the "C" locale.
bool isCSpace(QChar character)
{
    switch (character.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

// Strips only those six characters from both ends, unlike QString::trimmed, which also removes
// other Unicode white space; a line of nothing but white space becomes empty.
QString trimmedCSpace(const QString& line)
{
    int begin = 0;
    int end = line.size();
    while (begin < end && isCSpace(line.at(begin))) {
        ++begin;
    }
    while (end > begin && isCSpace(line.at(end - 1))) {
        --end;
    }
    return line.mid(begin, end - begin);
}

// Calls the member getter on the account's OpenVPN part and yields absent when the account has
// none.
template <typename Getter>
std::optional<QString> fromAccount(const std::optional<AccountOpenVPNModel>& accountOpenVPN, Getter getter)
{
    return accountOpenVPN ? ((*accountOpenVPN).*getter)() : std::nullopt;
}

} // namespace

OpenVPNConfigurationModel::OpenVPNConfigurationModel(const QString& uid, const QString& name,
    const QString& configuration, const std::optional<QString>& username, const std::optional<QString>& password)
    : m_uid(uid)
    , m_name(name)
    , m_configuration(configuration)
    , m_username(username)
    , m_password(password)
{
}

std::optional<OpenVPNConfigurationModel> OpenVPNConfigurationModel::create(const QString& uid, const QString& name,
    const QString& configuration, const std::optional<QString>& username, const std::optional<QString>& password)
{
    // One empty required field rejects the whole description.
    if (uid.isEmpty() || name.isEmpty() || configuration.isEmpty()) {
        return std::nullopt;
    }
    return OpenVPNConfigurationModel(uid, name, configuration, presentNonEmpty(username), presentNonEmpty(password));
}

std::optional<OpenVPNConfigurationModel> OpenVPNConfigurationModel::create(
    const ConfigurationModel& configuration, const AccountModel& account)
{
    const ConfigurationOpenVPNModel* openvpn = configuration.getOpenVPN();
    if (!openvpn) {
        return std::nullopt;
    }
    const ConfigurationFlags entryFlags = configuration.getFlags();

    // Defaults are the entry's own values. A basic-login account overrides only the user name
    // and/or password, when the entry flags ask for them. An online account replaces all four
    // through extractCredentials. Any other account kind keeps the defaults.
    Credentials credentials { openvpn->getUsername(), openvpn->getPassword(), openvpn->getClientCertificate(),
        openvpn->getClientKey() };
    if (const auto* basic = std::get_if<AccountLoginBasicModel>(&account.getAccount())) {
        if (entryFlags.testFlag(ConfigurationFlag::IncludeClientUsername)) {
            credentials.username = basic->getLogin();
        }
        if (entryFlags.testFlag(ConfigurationFlag::IncludeClientPassword)) {
            credentials.password = basic->getPassword();
        }
    } else if (const auto* online = std::get_if<AccountOnlineModel>(&account.getAccount())) {
        credentials = extractCredentials(configuration, *openvpn, online->getAccount(), online->getOpenVPN());
    }

    QString text = openvpn->getConfiguration();
    // Each present item replaces the block with its tag. Every call also drops blank lines and
    // trims the rest, so the text is normalised once anything is embedded and left untouched
    // otherwise.
    if (openvpn->getCaCertificate()) {
        text = embedCertificateOrKey(text, QStringLiteral("ca"), *openvpn->getCaCertificate());
    }
    if (credentials.certificate) {
        text = embedCertificateOrKey(text, QStringLiteral("cert"), *credentials.certificate);
    }
    if (credentials.key) {
        text = embedCertificateOrKey(text, QStringLiteral("key"), *credentials.key);
    }
    // If the entry itself has an empty uid, name or text, nothing comes out here.
    return create(configuration.getUid(), configuration.getName(), text, credentials.username, credentials.password);
}

OpenVPNConfigurationModel::Credentials OpenVPNConfigurationModel::extractCredentials(
    const ConfigurationModel& configuration, const ConfigurationOpenVPNModel& openvpn,
    const AccountOnlineModel::SignIn& signIn, const std::optional<AccountOpenVPNModel>& accountOpenVPN)
{
    const ConfigurationFlags entryFlags = configuration.getFlags();
    const ConfigurationOpenVPNFlags partFlags = openvpn.getFlags();
    const bool includeClientUsername = entryFlags.testFlag(ConfigurationFlag::IncludeClientUsername);
    const bool includeClientPassword = entryFlags.testFlag(ConfigurationFlag::IncludeClientPassword);

    // The e-mail and user-name kinds carry a name and a password of their own; Apple and Google
    // sign-ins do not, so for them the client's own values are simply absent.
    std::optional<QString> signInName;
    std::optional<QString> signInPassword;
    if (const auto* email = std::get_if<AccountEmailInteractiveModel>(&signIn)) {
        signInName = email->getEmail();
        signInPassword = email->getPassword();
    } else if (const auto* user = std::get_if<AccountUsernameInteractiveModel>(&signIn)) {
        signInName = user->getUsername();
        signInPassword = user->getPassword();
    }
    const bool hasOwnCredentials = signInName.has_value();

    Credentials credentials;
    // Part flags win over entry flags. With both IncludeAccountUsername and IncludeClientUsername
    // set, the account's value is taken. If the account then has no OpenVPN part, the user name is
    // absent.
    if (partFlags.testFlag(ConfigurationOpenVPNFlag::IncludeAccountUsername)) {
        credentials.username = fromAccount(accountOpenVPN, &AccountOpenVPNModel::getUsername);
    } else if (includeClientUsername) {
        // When client credentials are asked for but the sign-in has none, the value stays absent
        // rather than falling back to the entry's.
        credentials.username = hasOwnCredentials ? signInName : std::nullopt;
    } else {
        credentials.username = openvpn.getUsername();
    }

    if (partFlags.testFlag(ConfigurationOpenVPNFlag::IncludeAccountPassword)) {
        credentials.password = fromAccount(accountOpenVPN, &AccountOpenVPNModel::getPassword);
    } else if (includeClientPassword) {
        credentials.password = hasOwnCredentials ? signInPassword : std::nullopt;
    } else {
        credentials.password = openvpn.getPassword();
    }

    // Certificate and key have no client variant: they come from the account or from the entry.
    credentials.certificate = partFlags.testFlag(ConfigurationOpenVPNFlag::IncludeAccountClientCertificate)
        ? fromAccount(accountOpenVPN, &AccountOpenVPNModel::getCertificate)
        : openvpn.getClientCertificate();
    credentials.key = partFlags.testFlag(ConfigurationOpenVPNFlag::IncludeAccountClientKey)
        ? fromAccount(accountOpenVPN, &AccountOpenVPNModel::getKey)
        : openvpn.getClientKey();
    return credentials;
}

QString OpenVPNConfigurationModel::embedCertificateOrKey(
    const QString& configuration, const QString& tag, const QString& content)
{
    QStringList lines;
    // Splitting on '\n' leaves the '\r' of CRLF text at each line end, which the trimming then
    // removes.
    for (const QString& line : configuration.split(QLatin1Char('\n'))) {
        const QString trimmed = trimmedCSpace(line);
        if (!trimmed.isEmpty()) {
            lines.append(trimmed);
        }
    }

    const QString opening = QStringLiteral("<%1>").arg(tag);
    const QString closing = QStringLiteral("</%1>").arg(tag);
    // Matches whole trimmed lines, and only the first block with the tag is removed. For example,
    // [remote x, <ca>, AAA, </ca>, dev tun] loses entries 1 to 3 and then gets the new block
    // appended.
    const int begin = lines.indexOf(opening);
    if (begin >= 0) {
        const int end = lines.indexOf(closing, begin + 1);
        // Without a closing line the block runs to the end of the text.
        lines.erase(lines.begin() + begin, end >= 0 ? lines.begin() + end + 1 : lines.end());
    }
    // The new block always goes last; the content is inserted as one item with its own line breaks
    // kept.
    lines << opening << content << closing;

    QString result;
    // Every line, the last one too, ends with '\n'.
    for (const QString& line : qAsConst(lines)) {
        result += line;
        result += QLatin1Char('\n');
    }
    return result;
}

QVariantMap OpenVPNConfigurationModel::serialize() const
{
    QVariantMap map { { _uidKey, m_uid }, { _nameKey, m_name }, { _configurationKey, m_configuration } };
    // An absent credential leaves its key out of the map, which is how deserialize tells it apart
    // from a present one.
    if (m_username) {
        map.insert(_usernameKey, *m_username);
    }
    if (m_password) {
        map.insert(_passwordKey, *m_password);
    }
    return map;
}

std::optional<OpenVPNConfigurationModel> OpenVPNConfigurationModel::deserialize(const QVariant& value)
{
    // Anything but a map is rejected; a missing required key reads as an empty string and then
    // fails the checked create.
    if (value.userType() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    auto optionalText = [&map](const QString& key) -> std::optional<QString> {
        // A present key holding an empty value gives an empty string, which create turns into
        // absent.
        return map.contains(key) ? std::optional<QString>(map.value(key).toString()) : std::nullopt;
    };
    return create(map.value(_uidKey).toString(), map.value(_nameKey).toString(),
        map.value(_configurationKey).toString(), optionalText(_usernameKey), optionalText(_passwordKey));
}

bool OpenVPNConfigurationModel::operator==(const OpenVPNConfigurationModel& other) const
{
    return m_uid == other.m_uid && m_name == other.m_name && m_configuration == other.m_configuration
        && m_username == other.m_username && m_password == other.m_password;
}
