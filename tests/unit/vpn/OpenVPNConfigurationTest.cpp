/*
 * Checks how OpenVPN configuration records are built. Covers the text step that puts one tagged
 * block last in a configuration, then record creation, validation and the serialize/deserialize
 * round trip. Last comes the build from a configuration entry plus an account, where flags on the
 * entry and its OpenVPN part decide which source supplies each username, password, certificate and
 * key. Tables of cases drive most of the checks.
 */
#include "models/AccountModel.h"
#include "models/ConfigurationModel.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

std::optional<QString> text(const char* value)
{
    // nullptr gives nullopt while "" gives a present empty string, so the tables can tell absent
    // from empty.
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

} // namespace

// One configuration text, the tag to embed, its content, and the exact expected result.
struct EmbedCase {
    const char* name;
    QString configuration;
    QString tag;
    QString content;
    QString expected;
};

class EmbedCertificateOrKeyTest : public ::testing::TestWithParam<EmbedCase> { };

TEST_P(EmbedCertificateOrKeyTest, NormalisesAndPutsTheOneBlockLast)
{
    const EmbedCase& row = GetParam();
    // Compared as std::string so gtest can print both texts when they differ.
    EXPECT_EQ(OpenVPNConfigurationModel::embedCertificateOrKey(row.configuration, row.tag, row.content).toStdString(),
        row.expected.toStdString());
}

// Traced cases: "client" gains a line feed before the block. An existing <ca> block is removed
// where it stood and the new one goes last. Only the first matching block is removed, so a second
// one stays. An opening tag with no closing tag cuts everything up to the end, "remote a 1"
// included. A closing tag before any opening one is kept. Lines are trimmed of C white space and
// blank lines dropped, while content is copied untouched and followed by a line feed, which gives
// an extra blank line when it already ends in one.
INSTANTIATE_TEST_SUITE_P(Texts, EmbedCertificateOrKeyTest,
    ::testing::Values(
        EmbedCase { "Appended", "client\nremote a 1\n", "ca", "CA", "client\nremote a 1\n<ca>\nCA\n</ca>\n" },
        EmbedCase { "NoFinalLineFeed", "client", "ca", "CA", "client\n<ca>\nCA\n</ca>\n" },
        EmbedCase { "EmptyTemplate", "", "cert", "C", "<cert>\nC\n</cert>\n" },
        EmbedCase { "ExistingBlockReplacedAndMovedLast", "client\n<ca>\nOLD\n</ca>\nremote a 1\n", "ca", "NEW",
            "client\nremote a 1\n<ca>\nNEW\n</ca>\n" },
        EmbedCase { "OnlyTheFirstBlockGoes", "<ca>\nONE\n</ca>\nx\n<ca>\nTWO\n</ca>\n", "ca", "NEW",
            "x\n<ca>\nTWO\n</ca>\n<ca>\nNEW\n</ca>\n" },
        EmbedCase { "OpeningWithoutClosingCutsToTheEnd", "client\n<key>\nPARTIAL\nremote a 1\n", "key", "K",
            "client\n<key>\nK\n</key>\n" },
        EmbedCase { "ClosingBeforeOpeningDoesNotCount", "</ca>\nclient\n<ca>\nX\n", "ca", "CA",
            "</ca>\nclient\n<ca>\nCA\n</ca>\n" },
        EmbedCase { "OtherTagsStay", "<cert>\nC\n</cert>\n", "ca", "CA", "<cert>\nC\n</cert>\n<ca>\nCA\n</ca>\n" },
        EmbedCase { "WindowsLineEnds", "client\r\nremote a 1\r\n<ca>\r\nOLD\r\n</ca>\r\n", "ca", "CA",
            "client\nremote a 1\n<ca>\nCA\n</ca>\n" },
        EmbedCase { "IndentedAndBlankLines", "  client\n\n\tremote a 1 \t\n   \n\v\f\n  <ca>  \nOLD\n</ca>\n", "ca",
            "CA", "client\nremote a 1\n<ca>\nCA\n</ca>\n" },
        // Only what the C library calls white space is trimmed.
        EmbedCase { "NoBreakSpaceStays", QStringLiteral(" \u00a0client\u00a0 "), "ca", "CA",
            QStringLiteral("\u00a0client\u00a0\n<ca>\nCA\n</ca>\n") },
        EmbedCase { "ContentEndingInLineFeed", "client\n", "cert", "-----BEGIN-----\nAAA\n-----END-----\n",
            "client\n<cert>\n-----BEGIN-----\nAAA\n-----END-----\n\n</cert>\n" },
        EmbedCase { "ContentIsNotTouched", "client\n", "key", "  indented\r\n\n",
            "client\n<key>\n  indented\r\n\n\n</key>\n" }),
    [](const ::testing::TestParamInfo<EmbedCase>& info) { return std::string(info.param.name); });

// The stored fields give what the record should hold after creation, with nullptr meaning absent.
struct RecordCase {
    const char* name;
    const char* uid;
    const char* recordName;
    const char* configuration;
    const char* username;
    const char* password;
    bool valid;
    const char* storedUsername;
    const char* storedPassword;
};

class OpenVPNConfigurationRecordTest : public ::testing::TestWithParam<RecordCase> { };

TEST_P(OpenVPNConfigurationRecordTest, ValidatesAndRoundTrips)
{
    const RecordCase& row = GetParam();
    const auto record = OpenVPNConfigurationModel::create(
        row.uid, row.recordName, row.configuration, text(row.username), text(row.password));
    // Asserts validity first, so invalid rows end here without checking any fields.
    ASSERT_EQ(record.has_value(), row.valid);
    if (!record) {
        return;
    }
    EXPECT_EQ(record->getUsername(), text(row.storedUsername));
    EXPECT_EQ(record->getPassword(), text(row.storedPassword));

    const QVariantMap map = record->serialize();
    // A key is written only when its value is present, so absent credentials leave no entry in the
    // map.
    EXPECT_EQ(map.contains(QStringLiteral("username")), row.storedUsername != nullptr);
    EXPECT_EQ(map.contains(QStringLiteral("password")), row.storedPassword != nullptr);
    EXPECT_EQ(map.value(QStringLiteral("uid")).toString(), QString::fromUtf8(row.uid));
    EXPECT_EQ(map.value(QStringLiteral("name")).toString(), QString::fromUtf8(row.recordName));
    EXPECT_EQ(map.value(QStringLiteral("configuration")).toString(), QString::fromUtf8(row.configuration));
    // Reading the map back must give a record equal to the one created.
    EXPECT_EQ(OpenVPNConfigurationModel::deserialize(map), record);
}

// Empty credentials are stored as absent, while an empty uid, name or configuration makes creation
// fail.
INSTANTIATE_TEST_SUITE_P(Records, OpenVPNConfigurationRecordTest,
    ::testing::Values(RecordCase { "Full", "u", "n", "c", "user", "pass", true, "user", "pass" },
        RecordCase { "NoCredentials", "u", "n", "c", nullptr, nullptr, true, nullptr, nullptr },
        RecordCase { "EmptyCredentialsAreAbsent", "u", "n", "c", "", "", true, nullptr, nullptr },
        RecordCase { "EmptyUid", "", "n", "c", "user", "pass", false, nullptr, nullptr },
        RecordCase { "EmptyName", "u", "", "c", "user", "pass", false, nullptr, nullptr },
        RecordCase { "EmptyConfiguration", "u", "n", "", "user", "pass", false, nullptr, nullptr }),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(OpenVPNConfigurationRecordTest, DeserializeNeedsAMapWithTheRequiredKeys)
{
    // A null variant and a plain string are refused; so is a map that has no configuration key.
    EXPECT_FALSE(OpenVPNConfigurationModel::deserialize(QVariant()).has_value());
    EXPECT_FALSE(OpenVPNConfigurationModel::deserialize(QStringLiteral("u")).has_value());
    EXPECT_FALSE(OpenVPNConfigurationModel::deserialize(QVariantMap { { "uid", "u" }, { "name", "n" } }).has_value());
    const auto record = OpenVPNConfigurationModel::deserialize(QVariantMap {
        { "uid", "u" }, { "name", "n" }, { "configuration", "c" }, { "username", "" }, { "password", "p" } });
    ASSERT_TRUE(record.has_value());
    // An empty username in the map becomes absent, the same rule as in create.
    EXPECT_FALSE(record->getUsername().has_value());
    EXPECT_EQ(record->getPassword(), std::optional<QString>(QStringLiteral("p")));
}

namespace {

// Values that say where they came from, so that each expected cell reads as its source.
const char* const partUser = "part-user";
const char* const partPass = "part-pass";
const char* const partCert = "PART-CERT";
const char* const partKey = "PART-KEY";
const char* const accountUser = "account-user";
const char* const accountPass = "account-pass";
const char* const accountCert = "ACCOUNT-CERT";
const char* const accountKey = "ACCOUNT-KEY";

ConfigurationModel entry(ConfigurationFlags entryFlags, ConfigurationOpenVPNFlags partFlags)
{
    // The template ends in a line feed, and the CA is always "CA", so every expected text starts
    // with the same ca block.
    const auto part = ConfigurationOpenVPNModel::create(QStringLiteral("client\nremote 192.0.2.1 1194\n"),
        QStringLiteral("CA"), text(partCert), text(partKey), text(partUser), text(partPass), partFlags);
    // The entry and part flags come from the table row; the uid and name are fixed so every row
    // can check them.
    return *ConfigurationModel::create(
        QStringLiteral("uid-7"), QStringLiteral("Harbor Seven"), QStringLiteral("nl"), entryFlags, {}, *part);
}

std::optional<AccountOpenVPNModel> accountCredentials()
{
    return AccountOpenVPNModel::create(text(accountUser), text(accountPass), text(accountCert), text(accountKey));
}

// With withCredentials false the account has no OpenVPN credentials, which the
// "WithoutCredentials" rows rely on.
AccountModel online(const AccountOnlineModel::SignIn& signIn, bool withCredentials)
{
    return *AccountModel::create(*AccountOnlineModel::create(
        signIn, std::nullopt, withCredentials ? accountCredentials() : std::nullopt, std::nullopt));
}

AccountModel freeAccount()
{
    return *AccountModel::create(*AccountFreeModel::create());
}
AccountModel basicAccount()
{
    return *AccountModel::create(
        *AccountLoginBasicModel::create(QStringLiteral("basic-login"), QStringLiteral("basic-pass")));
}
// This helper takes a parameter, so the table wraps it in a lambda to fit
// std::function<AccountModel()>.
AccountModel emailAccount(bool withCredentials = true)
{
    return online(
        *AccountEmailInteractiveModel::create(QStringLiteral("mail@example.test"), QStringLiteral("mail-pass")),
        withCredentials);
}
AccountModel usernameAccount()
{
    return online(*AccountUsernameInteractiveModel::create(
                      QStringLiteral("user-name"), QStringLiteral("u@example.test"), QStringLiteral("user-pass")),
        true);
}
AccountModel googleAccount(bool withCredentials = true)
{
    return online(*AccountGoogleInteractiveModel::create(
                      QStringLiteral("Google Name"), QStringLiteral("id-token"), QStringLiteral("refresh-token")),
        withCredentials);
}
AccountModel appleAccount()
{
    return online(*AccountAppleInteractiveModel::create(
                      QStringLiteral("apple-id"), QStringLiteral("Apple Name"), QStringLiteral("id-token")),
        true);
}

constexpr ConfigurationFlags noEntryFlags;
constexpr ConfigurationOpenVPNFlags noPartFlags;
// Both client flags on the entry, taking the username and password from the account's sign-in.
const ConfigurationFlags clientBoth
    = ConfigurationFlag::IncludeClientUsername | ConfigurationFlag::IncludeClientPassword;
// All four account flags on the OpenVPN part, one for each credential.
const ConfigurationOpenVPNFlags accountAll = ConfigurationOpenVPNFlag::IncludeAccountUsername
    | ConfigurationOpenVPNFlag::IncludeAccountPassword | ConfigurationOpenVPNFlag::IncludeAccountClientCertificate
    | ConfigurationOpenVPNFlag::IncludeAccountClientKey;

} // namespace

// One row of the credential table: the account, the two flag sets, and what each of the four
// values should be.
struct CredentialCase {
    const char* name;
    std::function<AccountModel()> account;
    ConfigurationFlags entryFlags;
    ConfigurationOpenVPNFlags partFlags;
    // The expected username and password, with nullptr meaning absent.
    const char* username;
    const char* password;
    const char* certificate; // inside <cert>, or nullptr for no block
    const char* key; // inside <key>, or nullptr for no block
};

class CredentialTableTest : public ::testing::TestWithParam<CredentialCase> { };

TEST_P(CredentialTableTest, TakesEachCredentialFromItsSource)
{
    const CredentialCase& row = GetParam();
    // Builds the description from the row's entry and account; every row expects it to exist.
    const auto description = OpenVPNConfigurationModel::create(entry(row.entryFlags, row.partFlags), row.account());
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(description->getUid(), QStringLiteral("uid-7"));
    EXPECT_EQ(description->getName(), QStringLiteral("Harbor Seven"));
    EXPECT_EQ(description->getUsername(), text(row.username));
    EXPECT_EQ(description->getPassword(), text(row.password));

    // The blocks always come in the order ca, cert, key, after the template's own lines.
    QString expected = QStringLiteral("client\nremote 192.0.2.1 1194\n<ca>\nCA\n</ca>\n");
    // A nullptr certificate or key means the row expects no block for it at all.
    if (row.certificate) {
        expected += QStringLiteral("<cert>\n%1\n</cert>\n").arg(QString::fromUtf8(row.certificate));
    }
    if (row.key) {
        expected += QStringLiteral("<key>\n%1\n</key>\n").arg(QString::fromUtf8(row.key));
    }
    EXPECT_EQ(description->getConfiguration().toStdString(), expected.toStdString());
}

// Reading the rows: part values are used by default; the client flags take the sign-in name and
// password of basic, email and username accounts; the account flags win over both when the account
// has credentials and leave the value absent when it has none; Google and Apple accounts give no
// sign-in name or password, so the client flags leave those absent; a free account ignores every
// flag; each account flag acts on its own credential.
INSTANTIATE_TEST_SUITE_P(Accounts, CredentialTableTest,
    ::testing::Values(
        // A free account always takes the configuration's own values, whatever the flags.
        CredentialCase { "Free", freeAccount, clientBoth, accountAll, partUser, partPass, partCert, partKey },
        CredentialCase { "BasicPlain", basicAccount, noEntryFlags, accountAll, partUser, partPass, partCert, partKey },
        CredentialCase { "BasicClientCredentials", basicAccount, clientBoth, noPartFlags, "basic-login", "basic-pass",
            partCert, partKey },
        CredentialCase { "EmailPlain", [] { return emailAccount(); }, noEntryFlags, noPartFlags, partUser, partPass,
            partCert, partKey },
        CredentialCase { "EmailClientCredentials", [] { return emailAccount(); }, clientBoth, noPartFlags,
            "mail@example.test", "mail-pass", partCert, partKey },
        CredentialCase { "EmailAccountCredentialsWin", [] { return emailAccount(); }, clientBoth, accountAll,
            accountUser, accountPass, accountCert, accountKey },
        CredentialCase { "EmailAccountFlagsWithoutCredentials", [] { return emailAccount(false); }, clientBoth,
            accountAll, nullptr, nullptr, nullptr, nullptr },
        CredentialCase { "UsernameKindSignInName", usernameAccount, clientBoth, noPartFlags, "user-name", "user-pass",
            partCert, partKey },
        CredentialCase { "OnlyCertificateFromAccount", usernameAccount, noEntryFlags,
            ConfigurationOpenVPNFlag::IncludeAccountClientCertificate, partUser, partPass, accountCert, partKey },
        CredentialCase { "GooglePlain", [] { return googleAccount(); }, noEntryFlags, noPartFlags, partUser, partPass,
            partCert, partKey },
        // No sign-in name of its own: the client flags leave the value absent, not the entry's.
        CredentialCase { "GoogleClientUsernameGivesNone", [] { return googleAccount(); },
            ConfigurationFlag::IncludeClientUsername, noPartFlags, nullptr, partPass, partCert, partKey },
        CredentialCase { "GoogleClientPasswordGivesNone", [] { return googleAccount(); },
            ConfigurationFlag::IncludeClientPassword, noPartFlags, partUser, nullptr, partCert, partKey },
        CredentialCase { "GoogleAccountCredentials", [] { return googleAccount(); }, clientBoth, accountAll,
            accountUser, accountPass, accountCert, accountKey },
        CredentialCase { "GoogleAccountFlagsWithoutCredentials", [] { return googleAccount(false); }, noEntryFlags,
            accountAll, nullptr, nullptr, nullptr, nullptr },
        CredentialCase { "AppleClientCredentialsGiveNone", appleAccount, clientBoth, noPartFlags, nullptr, nullptr,
            partCert, partKey }),
    [](const ::testing::TestParamInfo<CredentialCase>& info) { return std::string(info.param.name); });

TEST(OpenVPNConfigurationBuildTest, IKEv2EntryGivesNothing)
{
    // An IKEv2 part in place of an OpenVPN one.
    const auto ikev2 = ConfigurationIKEv2Model::create(
        QStringLiteral("vpn.example.test"), std::nullopt, QStringLiteral("u"), QStringLiteral("p"), {});
    ASSERT_TRUE(ikev2.has_value());
    const auto configuration = ConfigurationModel::create(
        QStringLiteral("uid-8"), QStringLiteral("Eight"), QStringLiteral("de"), {}, {}, *ikev2);
    ASSERT_TRUE(configuration.has_value());
    // Building an OpenVPN description from an IKEv2 entry gives no value.
    EXPECT_FALSE(OpenVPNConfigurationModel::create(*configuration, emailAccount()).has_value());
}

TEST(OpenVPNConfigurationBuildTest, TemplateBlocksAreReplacedNotDoubled)
{
    // The template has CRLF line ends, an indented line and old key and ca blocks, all of which
    // must be normalised away.
    const auto part = ConfigurationOpenVPNModel::create(
        QStringLiteral(
            "client\r\n<key>\r\nOLD-KEY\r\n</key>\r\n  remote 192.0.2.1 1194\r\n<ca>\r\nOLD-CA\r\n</ca>\r\n"),
        QStringLiteral("CA"), QStringLiteral("CERT"), QStringLiteral("KEY"), std::nullopt, std::nullopt, {});
    const auto configuration
        = ConfigurationModel::create(QStringLiteral("u"), QStringLiteral("n"), QStringLiteral("nl"), {}, {}, *part);
    // With a free account the part's own values are used, and here the part has no username or
    // password.
    const auto description = OpenVPNConfigurationModel::create(*configuration, freeAccount());
    ASSERT_TRUE(description.has_value());
    // The old blocks are gone, the indentation is trimmed, and the new blocks follow in the order
    // ca, cert, key.
    EXPECT_EQ(description->getConfiguration().toStdString(),
        "client\nremote 192.0.2.1 1194\n<ca>\nCA\n</ca>\n<cert>\nCERT\n</cert>\n<key>\nKEY\n</key>\n");
    EXPECT_FALSE(description->getUsername().has_value());
    EXPECT_FALSE(description->getPassword().has_value());
}
