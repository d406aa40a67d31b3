#include "openvpn/OpenVPNDirectiveFilter.h"

#include "vpn/OpenVPNConfigurationModel.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

// The stand-in service's template, line for line.
const QString serviceTemplate = QStringLiteral("client\n"
                                               "dev tun\n"
                                               "proto udp\n"
                                               "remote 127.0.0.1 1194\n"
                                               "nobind\n"
                                               "persist-key\n"
                                               "persist-tun\n"
                                               "remote-cert-tls server\n"
                                               "data-ciphers AES-256-GCM:AES-128-GCM\n"
                                               "auth SHA256\n"
                                               "auth-user-pass\n"
                                               "verb 3\n");

const QString certificate = QStringLiteral("-----BEGIN CERTIFICATE-----\n"
                                           "MIIBszCCAVmgAwIBAgIUXyz0123456789abcdefABCDEF+/=\n"
                                           "-----END CERTIFICATE-----\n");
const QString privateKey = QStringLiteral("-----BEGIN PRIVATE KEY-----\n"
                                          "MC4CAQAwBQYDK2VwBCIEIKEYMATERIALthatmustneverbelogged0\n"
                                          "-----END PRIVATE KEY-----\n");
const QString staticKey = QStringLiteral("#\n"
                                         "# 2048 bit OpenVPN static key\n"
                                         "#\n"
                                         "-----BEGIN OpenVPN Static key V1-----\n"
                                         "0123456789abcdef0123456789abcdef\n"
                                         "fedcba9876543210fedcba9876543210\n"
                                         "-----END OpenVPN Static key V1-----\n");

// The smallest configuration the filter takes, ahead of the line under test.
const QString minimal = QStringLiteral("client\nremote 127.0.0.1 1194\n");

QString block(const QString& tag, const QString& content)
{
    return QStringLiteral("<%1>\n%2</%1>\n").arg(tag, content);
}

// The text written for openvpn from what the filter accepted.
std::optional<QString> filtered(const QString& text, QString* refusal = nullptr)
{
    const std::optional<AcceptedConfiguration> accepted = OpenVPNDirectiveFilter::filter(text, refusal);
    return accepted ? std::optional<QString>(accepted->text()) : std::nullopt;
}

} // namespace

// Every line a service template or the client's configuration builder can produce.
const char* const allowedLines[] = { "client", "pull", "tls-client", "dev tun", "dev tun0", "dev tap", "dev-type tun",
    "proto udp", "proto tcp-client", "proto udp6", "remote vpn.example.org", "remote vpn.example.org 443 tcp-client",
    "remote 2001:db8::1 1194 udp6", "remote-random", "port 1194", "rport 443", "nobind", "float",
    "resolv-retry infinite", "resolv-retry 60", "connect-retry 5 300", "connect-retry-max 3", "server-poll-timeout 10",
    "explicit-exit-notify 2", "explicit-exit-notify", "persist-key", "persist-tun", "cipher AES-256-CBC",
    "data-ciphers AES-256-GCM:AES-128-GCM:CHACHA20-POLY1305", "data-ciphers-fallback AES-256-CBC", "auth SHA256",
    "key-direction 1", "tls-version-min 1.2", "tls-version-min 1.2 or-highest", "tls-version-max 1.3",
    "tls-cipher TLS-ECDHE-RSA-WITH-AES-256-GCM-SHA384:TLS-ECDHE-ECDSA-WITH-AES-256-GCM-SHA384",
    "tls-ciphersuites TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256", "tls-groups X25519:prime256v1",
    "tls-cert-profile preferred", "tls-timeout 2", "hand-window 60", "reneg-sec 0", "reneg-sec 3600 1800",
    "mute-replay-warnings", "remote-cert-tls server", "remote-cert-ku a0 88",
    "remote-cert-eku \"TLS Web Server Authentication\"", "verify-x509-name vpn.example.org name",
    "verify-x509-name \"C=NL, O=Example, CN=vpn.example.org\" subject", "verify-x509-name server_ name-prefix",
    "auth-user-pass", "auth-nocache", "push-peer-info", "compress", "compress stub-v2", "comp-lzo no",
    "allow-compression no", "ping 10", "ping-restart 60", "ping-timer-rem", "keepalive 10 60", "inactive 3600",
    "sndbuf 393216", "rcvbuf 393216", "fast-io", "tun-mtu 1500", "fragment 1300", "mssfix", "mssfix 1450",
    "mssfix 1450 mtu", "mtu-disc yes", "txqueuelen 1000", "redirect-gateway def1 bypass-dhcp",
    "redirect-gateway ipv6 !ipv4", "block-ipv6", "route-metric 10", "route-delay 2", "route-nopull",
    "pull-filter ignore route-ipv6", "pull-filter ignore \"ifconfig-ipv6 \"", "dhcp-option DNS 10.8.0.1",
    "dhcp-option DOMAIN example.org", "verb 0", "verb 11", "mute 20" };

class AllowedLineTest : public ::testing::TestWithParam<const char*> { };

TEST_P(AllowedLineTest, IsKeptAsWritten)
{
    const QString line = QString::fromUtf8(GetParam());
    QString refusal;
    const auto result = filtered(minimal + line + QLatin1Char('\n'), &refusal);
    ASSERT_TRUE(result.has_value()) << refusal.toStdString();
    EXPECT_EQ(result->toStdString(), (minimal + line + QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(TemplateLines, AllowedLineTest, ::testing::ValuesIn(allowedLines));

struct RebuildCase {
    const char* name;
    QString line;
    // What the filter writes for the line; std::nullopt when it must refuse it.
    std::optional<QString> rebuilt;
};

class TokenizerTest : public ::testing::TestWithParam<RebuildCase> { };

// openvpn's own reading of a line: quoting, backslashes, comments and white space.
TEST_P(TokenizerTest, ReadsTheLineAsOpenVPNDoes)
{
    const RebuildCase& row = GetParam();
    QString refusal;
    const auto result = filtered(minimal + row.line, &refusal);
    if (!row.rebuilt) {
        EXPECT_FALSE(result.has_value()) << result->toStdString();
        EXPECT_FALSE(refusal.isEmpty());
        return;
    }
    ASSERT_TRUE(result.has_value()) << refusal.toStdString();
    EXPECT_EQ(result->toStdString(), (minimal + *row.rebuilt).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Lines, TokenizerTest,
    ::testing::Values(RebuildCase { "DoubleDash", "--verb 3\n", QStringLiteral("verb 3\n") },
        RebuildCase { "Indented", " \t verb 3 \t \n", QStringLiteral("verb 3\n") },
        RebuildCase { "CarriageReturnLineFeed", "verb 3\r\n", QStringLiteral("verb 3\n") },
        RebuildCase { "NoFinalLineFeed", "verb 3", QStringLiteral("verb 3\n") },
        RebuildCase { "QuotedName", "\"verb\" '3'\n", QStringLiteral("verb 3\n") },
        RebuildCase { "QuotedDoubleDash", "\"--verb\" 3\n", QStringLiteral("verb 3\n") },
        RebuildCase { "HashComment", "verb 3 # the detail\n", QStringLiteral("verb 3\n") },
        RebuildCase { "SemicolonComment", "verb 3 ;up /bin/sh\n", QStringLiteral("verb 3\n") },
        RebuildCase { "CommentLines", "# up /bin/sh\n;plugin x.so\n   # x\n", QStringLiteral("") },
        RebuildCase { "HashInsideAToken", "remote host#1\n", std::nullopt },
        RebuildCase {
            "EscapedSpace", "verify-x509-name a\\ b name\n", QStringLiteral("verify-x509-name \"a b\" name\n") },
        RebuildCase { "QuotedWithEscapes", "verify-x509-name \"a\\\"b\\\\c\"\n",
            QStringLiteral("verify-x509-name \"a\\\"b\\\\c\"\n") },
        RebuildCase { "SingleQuotesKeepBackslashes", "verify-x509-name 'a\\b'\n",
            QStringLiteral("verify-x509-name \"a\\\\b\"\n") },
        RebuildCase { "QuoteEndsAToken", "verify-x509-name \"a\"name\n", QStringLiteral("verify-x509-name a name\n") },
        RebuildCase { "HashAfterAQuote", "verify-x509-name \"# x\"\n", QStringLiteral("verify-x509-name \"# x\"\n") },
        RebuildCase { "BadBackslash", "verify-x509-name a\\b\n", std::nullopt },
        RebuildCase { "OpenDoubleQuote", "verify-x509-name \"a b\n", std::nullopt },
        RebuildCase { "OpenSingleQuote", "verify-x509-name 'a b\n", std::nullopt },
        RebuildCase { "BackslashAtTheEnd", "verify-x509-name a\\", std::nullopt },
        // openvpn keeps the line feed in the token; a parameter with a control character is refused.
        RebuildCase { "BackslashBeforeTheLineFeed", "verify-x509-name a\\\nverb 3\n", std::nullopt },
        RebuildCase { "ByteOrderMarkOnlyAtTheStart", QChar(0xfeff) + QStringLiteral("verb 3\n"), std::nullopt },
        RebuildCase { "NamesAreCaseSensitive", "Verb 3\n", std::nullopt },
        RebuildCase { "ThreeDashes", "---verb 3\n", std::nullopt },
        RebuildCase {
            "TooManyParameters", "redirect-gateway def1 def1 def1 def1 def1 def1 def1 def1 def1\n", std::nullopt },
        RebuildCase { "SixteenTokens", "verb 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3\n", std::nullopt },
        RebuildCase { "MissingParameter", "remote-cert-tls\n", std::nullopt },
        RebuildCase { "ParameterOutOfRange", "verb 12\n", std::nullopt },
        RebuildCase { "PortOutOfRange", "remote a.example 65536\n", std::nullopt },
        RebuildCase { "NegativeNumber", "ping -1\n", std::nullopt },
        RebuildCase { "CompressionOn", "comp-lzo yes\n", std::nullopt },
        RebuildCase { "AdaptiveCompression", "comp-lzo\n", std::nullopt },
        RebuildCase { "Lz4", "compress lz4-v2\n", std::nullopt },
        RebuildCase { "ServerRole", "proto tcp-server\n", std::nullopt },
        RebuildCase { "DeviceOtherThanATunnel", "dev eth0\n", std::nullopt },
        RebuildCase { "HostWithSlash", "remote ../../etc 1194\n", std::nullopt }),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

// Directives that would run a program, load code, open a management channel, change who or where
// openvpn runs, or read or write a file of the sender's choosing.
const char* const refusedDirectives[] = { "up /tmp/x.sh", "down /tmp/x.sh", "route-up /tmp/x.sh",
    "route-pre-down /tmp/x.sh", "ipchange /tmp/x.sh", "learn-address /tmp/x.sh", "tls-verify /tmp/x.sh",
    "auth-user-pass-verify /tmp/x.sh via-env", "client-connect /tmp/x.sh", "client-disconnect /tmp/x.sh",
    "script-security 2", "setenv PATH /tmp", "setenv-safe X y", "iproute /tmp/ip", "plugin /tmp/x.so", "engine dynamic",
    "providers legacy", "pkcs11-providers /tmp/p.so", "management 127.0.0.1 7505", "management /tmp/m.sock unix",
    "management-hold", "management-query-passwords", "auth-retry nointeract", "user root", "group root", "cd /",
    "chroot /tmp", "daemon", "config /etc/shadow", "ca /etc/shadow", "cert /etc/ssl/x.pem", "key /root/.ssh/id_rsa",
    "tls-auth /etc/ta.key 1", "tls-crypt /etc/tc.key", "secret /etc/static.key", "pkcs12 /tmp/x.p12", "dh /tmp/dh.pem",
    "crl-verify /tmp/crl.pem", "capath /tmp", "askpass /etc/shadow", "auth-user-pass /etc/shadow", "dev-node /dev/sda",
    "tmp-dir /tmp", "log /etc/passwd", "log-append /etc/passwd", "status /etc/passwd", "writepid /etc/passwd",
    "replay-persist /etc/passwd", "http-proxy 127.0.0.1 8080 /etc/shadow", "socks-proxy 127.0.0.1 1080",
    "ignore-unknown-option up", "route 0.0.0.0 0.0.0.0", "server 10.8.0.0 255.255.255.0", "tls-server",
    "unknown-directive 1" };

// The directive's name and the rest of its line.
std::pair<QString, QString> split(const QString& directive)
{
    const int space = directive.indexOf(QLatin1Char(' '));
    return space < 0 ? std::make_pair(directive, QString())
                     : std::make_pair(directive.left(space), directive.mid(space));
}

struct Spelling {
    const char* name;
    std::function<QString(const QString& directive)> spell;
};

// %1 in `pattern` is the directive line, %2 a certificate.
Spelling around(const char* name, const QString& pattern)
{
    return { name, [pattern](const QString& directive) {
                QString text = pattern;
                text.replace(QLatin1String("%2"), certificate);
                return text.replace(QLatin1String("%1"), directive);
            } };
}

const Spelling spellings[] = {
    around("Plain", QStringLiteral("%1\n")),
    around("DoubleDash", QStringLiteral("--%1\n")),
    around("Indented", QStringLiteral("  \t%1\n")),
    { "QuotedName",
        [](const QString& directive) {
            const auto [name, rest] = split(directive);
            return QStringLiteral("\"%1\"%2\n").arg(name, rest);
        } },
    { "SingleQuotedDashedName",
        [](const QString& directive) {
            const auto [name, rest] = split(directive);
            return QStringLiteral("'--%1'%2\n").arg(name, rest);
        } },
    { "TabsBetweenParameters",
        [](const QString& directive) {
            return QString(directive).replace(QLatin1Char(' '), QLatin1Char('\t')) + "\n";
        } },
    { "NulInsideTheName",
        [](const QString& directive) { return QString(directive).insert(1, QChar(0)) + QLatin1Char('\n'); } },
    { "NulAfterTheLine", [](const QString& directive) { return directive + QChar(0) + QLatin1Char('\n'); } },
    around("CarriageReturnLineEnds", QStringLiteral("verb 3\r\n%1\r\n")),
    around("LastLineWithoutLineFeed", QStringLiteral("verb 3\n%1")),
    around("AfterAnInlineBlock", QStringLiteral("<ca>\n%2</ca>\n%1\n")),
    around("AfterAnIndentedClosingTag", QStringLiteral("<ca>\n%2  </ca>\n%1\n")),
    // A filter that counted nested tags would take the line for part of <key>; openvpn does not.
    around("AfterTheRealEndOfANestedBlock", QStringLiteral("<ca>\n<key>\n%2</ca>\n%1\n")),
    around("AfterNestedBlocks", QStringLiteral("<ca>\n<cert>\n%2</cert>\n</ca>\n%1\n")),
    around("AfterABlockClosedInCarriageReturnLines", QStringLiteral("<ca>\r\n%2</ca>\r\n%1\r\n")),
};

TEST(OpenVPNDirectiveFilterTest, RefusesEveryDangerousDirectiveInEverySpelling)
{
    for (const char* directive : refusedDirectives) {
        for (const Spelling& spelling : spellings) {
            const QString text = minimal + spelling.spell(QString::fromUtf8(directive));
            SCOPED_TRACE(std::string(spelling.name) + ": " + text.toStdString());
            QString refusal;
            EXPECT_FALSE(filtered(text, &refusal).has_value());
            EXPECT_FALSE(refusal.isEmpty());
        }
    }
    // The spellings themselves are sound: an allowed directive spelt the same way passes.
    for (const Spelling& spelling : spellings) {
        if (QByteArray(spelling.name).startsWith("Nul")) {
            continue;
        }
        const QString text = minimal + spelling.spell(QStringLiteral("verify-x509-name a name"));
        SCOPED_TRACE(std::string(spelling.name) + ": " + text.toStdString());
        const auto result = filtered(text);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->endsWith(QStringLiteral("verify-x509-name a name\n"))) << result->toStdString();
    }
}

TEST(OpenVPNDirectiveFilterTest, RefusesControlCharactersAnywhere)
{
    const QString withCertificate = minimal + block(QStringLiteral("ca"), certificate);
    const QString insertions[] = { QString(QChar(0)), QStringLiteral("\x01"), QStringLiteral("\x1b[31m"),
        QStringLiteral("\x7f"), QStringLiteral("\v"), QStringLiteral("\f"), QStringLiteral("\r"),
        QStringLiteral("\u0085"), QStringLiteral("\u009b") };
    // Places: inside a directive line, inside a comment, inside an inline block.
    const int places[] = { static_cast<int>(std::string("client\nrem").size()), static_cast<int>(minimal.size()),
        withCertificate.indexOf(QStringLiteral("MIIB")) + 2 };
    for (const QString& insertion : insertions) {
        for (const int place : places) {
            QString text = withCertificate + QStringLiteral("# a comment\n");
            text.insert(
                place == static_cast<int>(minimal.size()) ? text.indexOf(QStringLiteral("# a")) + 3 : place, insertion);
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(filtered(text).has_value());
        }
    }
    EXPECT_TRUE(filtered(withCertificate + QStringLiteral("# a comment\n")).has_value());
}

TEST(OpenVPNDirectiveFilterTest, RefusesTextThatIsNotUnicode)
{
    QString text = minimal + QStringLiteral("verify-x509-name x");
    text.append(QChar(0xd800)); // a lone surrogate
    EXPECT_FALSE(filtered(text).has_value());
    EXPECT_TRUE(filtered(minimal + QStringLiteral("verify-x509-name \u00e9t\u00e9\n")).has_value());
    text = minimal + QStringLiteral("verify-x509-name x");
    text.append(QChar(0xdc00));
    text.append(QChar(0xd800));
    EXPECT_FALSE(filtered(text).has_value());
    EXPECT_TRUE(filtered(minimal + QStringLiteral("verify-x509-name \U0001F512\n")).has_value());
    // openvpn skips a byte order mark at the start of the text.
    EXPECT_EQ(filtered(QChar(0xfeff) + minimal), minimal);
}

TEST(OpenVPNDirectiveFilterTest, LimitsLineAndTextLengths)
{
    // openvpn reads 255 bytes of a line at a time: a line feed at 255 keeps the line whole.
    const auto pullFilter = [](int lineBytes) {
        const QString head = QStringLiteral("pull-filter ignore ");
        return head + QString(lineBytes - 1 - head.size(), QLatin1Char('a')) + QLatin1Char('\n');
    };
    EXPECT_TRUE(filtered(minimal + pullFilter(255)).has_value());
    EXPECT_FALSE(filtered(minimal + pullFilter(256)).has_value());
    // UTF-8 bytes count, not characters.
    const QString twoByteLine = QStringLiteral("pull-filter ignore ") + QString(118, QChar(0xe9)) + QLatin1Char('\n');
    EXPECT_FALSE(filtered(minimal + twoByteLine).has_value());
    // A line that grows past the limit once it is quoted: single quotes keep backslashes, which
    // double quotes must escape.
    const QString needsQuotes
        = QStringLiteral("pull-filter ignore '") + QString(230, QLatin1Char('\\')) + QStringLiteral("'\n");
    EXPECT_FALSE(filtered(minimal + needsQuotes).has_value());

    QString content = QStringLiteral("-----BEGIN CERTIFICATE-----\n");
    content += QString(254, QLatin1Char('A')) + QLatin1Char('\n');
    content += QStringLiteral("-----END CERTIFICATE-----\n");
    EXPECT_TRUE(filtered(minimal + block(QStringLiteral("ca"), content)).has_value());
    // A longer line inside a block would be read in two pieces, the second one "</ca>" here.
    content.replace(QString(254, QLatin1Char('A')), QString(254, QLatin1Char('A')) + QStringLiteral("</ca>"));
    EXPECT_FALSE(filtered(minimal + block(QStringLiteral("ca"), content) + QStringLiteral("up /x\n")).has_value());

    QString large = minimal;
    while (large.toUtf8().size() <= OpenVPNDirectiveFilter::maximumTextBytes) {
        large += QStringLiteral("# padding padding padding padding padding padding padding padding\n");
    }
    QString refusal;
    EXPECT_FALSE(filtered(large, &refusal).has_value());
    EXPECT_TRUE(refusal.contains(QStringLiteral("longer")));
    EXPECT_FALSE(filtered(QString(4 * OpenVPNDirectiveFilter::maximumTextBytes, QLatin1Char('#'))).has_value());
}

struct BlockCase {
    const char* name;
    QString text;
    // The text the filter writes, or std::nullopt for a refusal.
    std::optional<QString> rebuilt;
};

class InlineBlockTest : public ::testing::TestWithParam<BlockCase> { };

TEST_P(InlineBlockTest, EndsWhereOpenVPNEndsItAndHoldsOnlyKeyText)
{
    const BlockCase& row = GetParam();
    QString refusal;
    const auto result = filtered(minimal + row.text, &refusal);
    if (!row.rebuilt) {
        EXPECT_FALSE(result.has_value()) << result->toStdString();
        return;
    }
    ASSERT_TRUE(result.has_value()) << refusal.toStdString();
    EXPECT_EQ(result->toStdString(), (minimal + *row.rebuilt).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Blocks, InlineBlockTest,
    ::testing::Values(BlockCase { "EveryAllowedTag",
                          block("ca", certificate) + block("cert", certificate) + block("key", privateKey)
                              + block("tls-auth", staticKey) + block("tls-crypt", staticKey)
                              + block("tls-crypt-v2", staticKey) + block("extra-certs", certificate),
                          block("ca", certificate) + block("cert", certificate) + block("key", privateKey)
                              + block("tls-auth", staticKey) + block("tls-crypt", staticKey)
                              + block("tls-crypt-v2", staticKey) + block("extra-certs", certificate) },
        // Inside a block openvpn reads data, whatever it looks like.
        BlockCase { "DirectiveLookingLinesStayData",
            block("ca", QStringLiteral("up /bin/sh\n<key>\n--plugin /tmp/x.so\n</cert>\n</ca x\n") + certificate),
            block("ca", QStringLiteral("up /bin/sh\n<key>\n--plugin /tmp/x.so\n</cert>\n</ca x\n") + certificate) },
        BlockCase { "ClosingTagInsideALineIsData", block("ca", QStringLiteral("x </ca>\n") + certificate),
            block("ca", QStringLiteral("x </ca>\n") + certificate) },
        BlockCase { "LongerTagIsData", block("ca", QStringLiteral("</cab>\n") + certificate),
            block("ca", QStringLiteral("</cab>\n") + certificate) },
        BlockCase { "QuotedAndDashedOpeningTag", QStringLiteral("\"--<ca>\" # the CA\n") + certificate + "</ca>\n",
            block("ca", certificate) },
        BlockCase {
            "IndentedTags", QStringLiteral("  <ca>\n") + certificate + "\t </ca> \n", block("ca", certificate) },
        BlockCase { "WindowsLineEnds",
            QStringLiteral("<ca>\r\n-----BEGIN CERTIFICATE-----\r\nAAAA\r\n-----END CERTIFICATE-----\r\n</ca>\r\n"),
            block("ca", QStringLiteral("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")) },
        BlockCase { "EmptyLinesKept", block("cert", certificate + QStringLiteral("\n")),
            block("cert", certificate + QStringLiteral("\n")) },
        BlockCase {
            "TextAfterTheClosingTag", QStringLiteral("<ca>\n") + certificate + "</ca> up /bin/sh\n", std::nullopt },
        BlockCase { "NeverClosed", QStringLiteral("<ca>\n") + certificate, std::nullopt },
        BlockCase { "ClosedByAnotherTag", QStringLiteral("<ca>\n") + certificate + "</cert>\n", std::nullopt },
        BlockCase { "NoCertificateText", block("ca", QStringLiteral("hello\n")), std::nullopt },
        BlockCase {
            "ArmourNotEnded", block("ca", QStringLiteral("-----BEGIN CERTIFICATE-----\nAAAA\n")), std::nullopt },
        BlockCase { "StrayClosingTag", QStringLiteral("</ca>\n"), std::nullopt },
        BlockCase { "ConnectionBlock", block("connection", QStringLiteral("remote a.example 1194\n")), std::nullopt },
        BlockCase { "CredentialsBlock", block("auth-user-pass", QStringLiteral("user\npass\n")), std::nullopt },
        BlockCase { "StaticKeyBlock", block("secret", staticKey), std::nullopt },
        BlockCase { "DhBlock", block("dh", certificate), std::nullopt },
        BlockCase { "ScriptBlock", block("up", QStringLiteral("#!/bin/sh\n")), std::nullopt },
        BlockCase { "UnknownTag", block("foo", certificate), std::nullopt },
        BlockCase { "UpperCaseTag", block("CA", certificate), std::nullopt },
        BlockCase { "TagWithParameter", QStringLiteral("<ca> x\n") + certificate + "</ca>\n", std::nullopt },
        BlockCase { "EmptyTag", block("", certificate), std::nullopt }),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(OpenVPNDirectiveFilterTest, RequiresAClientThatNamesAServer)
{
    EXPECT_FALSE(filtered(QStringLiteral("remote 127.0.0.1 1194\n")).has_value());
    EXPECT_FALSE(filtered(QStringLiteral("client\n")).has_value());
    EXPECT_FALSE(filtered(QString()).has_value());
    EXPECT_TRUE(filtered(QStringLiteral("tls-client\npull\nremote 127.0.0.1\n")).has_value());
}

// What the client actually sends: the service's template with the CA, the account's certificate
// and key embedded, in every line-end form the builder can be given.
TEST(OpenVPNDirectiveFilterTest, AcceptsWhatTheClientBuilds)
{
    const QString templates[]
        = { serviceTemplate, QString(serviceTemplate).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
              QStringLiteral("  ") + QString(serviceTemplate).replace(QStringLiteral("\n"), QStringLiteral("\n\n\t")) };
    const QString contents[] = { certificate,
        QString(certificate).replace(QStringLiteral("\n"), QStringLiteral("\r\n")), QString(certificate).chopped(1) };
    for (const QString& base : templates) {
        for (const QString& content : contents) {
            QString text = OpenVPNConfigurationModel::embedCertificateOrKey(base, QStringLiteral("ca"), content);
            text = OpenVPNConfigurationModel::embedCertificateOrKey(text, QStringLiteral("cert"), content);
            text = OpenVPNConfigurationModel::embedCertificateOrKey(text, QStringLiteral("key"), privateKey);
            text = OpenVPNConfigurationModel::embedCertificateOrKey(text, QStringLiteral("tls-auth"), staticKey);
            text = OpenVPNConfigurationModel::embedCertificateOrKey(text, QStringLiteral("tls-crypt"), staticKey);
            SCOPED_TRACE(text.toStdString());
            QString refusal;
            const auto result = filtered(text, &refusal);
            ASSERT_TRUE(result.has_value()) << refusal.toStdString();
            EXPECT_TRUE(result->startsWith(serviceTemplate));
            EXPECT_TRUE(result->contains(QStringLiteral("<key>\n") + privateKey + QStringLiteral("</key>\n")));
            // Filtering what was written changes nothing: openvpn reads exactly what was checked.
            EXPECT_EQ(filtered(*result), result);
        }
    }
}

// The refusal goes to the daemon's log: key text that lands outside its block is not repeated.
TEST(OpenVPNDirectiveFilterTest, RefusalNeverRepeatsKeyText)
{
    const QString secretLine = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString texts[] = {
        minimal + secretLine + QLatin1Char('\n'),
        minimal + QStringLiteral("MC4CAQAwBQYDK2VwBCIEIKEYMATERIAL\n"),
        minimal + QStringLiteral("<") + secretLine + QStringLiteral(">\n") + certificate + QStringLiteral("</")
            + secretLine + QStringLiteral(">\n"),
        minimal + QStringLiteral("remote ") + secretLine + QStringLiteral(" 99999\n"),
        minimal + QStringLiteral("verify-x509-name ") + secretLine + QStringLiteral(" bogus\n"),
    };
    for (const QString& text : texts) {
        QString refusal;
        EXPECT_FALSE(filtered(text, &refusal).has_value());
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_FALSE(refusal.contains(secretLine)) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(QStringLiteral("KEYMATERIAL"))) << refusal.toStdString();
    }
    QString refusal;
    EXPECT_FALSE(filtered(minimal + QStringLiteral("up /bin/sh\n"), &refusal).has_value());
    EXPECT_TRUE(refusal.contains(QStringLiteral("\"up\""))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("line 3"))) << refusal.toStdString();
}

// Runs openvpn on configuration texts, as far as reading them: openvpn parses the whole
// configuration before it shows its digests and exits.
class OpenVPNReader {
public:
    OpenVPNReader()
        : m_program(QStandardPaths::findExecutable(QStringLiteral("openvpn"),
            { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") }))
    {
    }

    bool isAvailable() const { return !m_program.isEmpty() && m_directory.isValid(); }

    // openvpn's output, or std::nullopt when it does not take the text.
    std::optional<QString> read(const QString& configuration) const
    {
        QFile file(m_directory.filePath(QStringLiteral("client.conf")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(configuration.toUtf8()) < 0) {
            return std::nullopt;
        }
        file.close();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_program, { QStringLiteral("--config"), file.fileName(), QStringLiteral("--show-digests") });
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
            return std::nullopt;
        }
        const QString output = QString::fromUtf8(process.readAll());
        if (process.exitCode() != 0) {
            return std::nullopt;
        }
        return output;
    }

private:
    QString m_program;
    QTemporaryDir m_directory;
};

// openvpn itself reads what the filter writes for every allowed line: an independent check that
// the list names directives and parameters that openvpn takes.
TEST(OpenVPNDirectiveFilterTest, OpenVPNReadsEveryAllowedLine)
{
    const OpenVPNReader openvpn;
    if (!openvpn.isAvailable()) {
        GTEST_SKIP() << "openvpn is not installed";
    }
    // The check can fail: openvpn refuses what it does not know.
    EXPECT_FALSE(openvpn.read(minimal + QStringLiteral("unknown-directive 1\n")).has_value());

    QStringList lines;
    for (const char* line : allowedLines) {
        lines.append(QString::fromUtf8(line));
    }
    lines.append(QStringLiteral("verify-x509-name a\\ \\\"b\\\\c\" name"));
    for (const QString& line : qAsConst(lines)) {
        SCOPED_TRACE(line.toStdString());
        const auto result = filtered(minimal + line + QLatin1Char('\n'));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(openvpn.read(*result + block(QStringLiteral("ca"), certificate)).has_value());
    }
}

// Where an inline block ends decides what is data and what is a directive: the filter must see
// every line that openvpn reads as a directive. Each text holds the line "marker-directive",
// which openvpn knows nothing of: openvpn takes the text exactly when the line is data.
TEST(OpenVPNDirectiveFilterTest, FindsTheEndOfABlockWhereOpenVPNDoes)
{
    const OpenVPNReader openvpn;
    if (!openvpn.isAvailable()) {
        GTEST_SKIP() << "openvpn is not installed";
    }
    const QString marker = QStringLiteral("marker-directive\n");
    const QString longLine = QString(255, QLatin1Char('A'));
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        { "ClosingTagAfterText", "<ca>\n" + certificate + "x </ca>\n" + marker + "</ca>\n" },
        { "LongerTag", "<ca>\n" + certificate + "</cab>\n" + marker + "</ca>\n" },
        { "OtherTag", "<ca>\n" + certificate + "</cert>\n" + marker + "</ca>\n" },
        { "IndentedClosingTag", "<ca>\n" + certificate + " \t</ca>\n" + marker },
        { "TextAfterTheClosingTag", "<ca>\n" + certificate + "</ca>trailing\n" + marker },
        { "CarriageReturns", "<ca>\r\n" + certificate + "</ca>\r\n" + marker },
        { "NestedOpeningTag", "<ca>\n<key>\n" + certificate + "</ca>\n" + marker },
        { "ClosingTagAfterALongLine", "<ca>\n" + certificate + longLine + "</ca>\n" + marker + "</ca>\n" },
        { "ClosingTagInALongLine", "<ca>\n" + certificate + longLine.left(200) + "</ca>\n" + marker + "</ca>\n" },
        { "LongCommentLine", "# " + longLine + marker },
        { "QuotedOpeningTag", "\"<ca>\"\n" + certificate + marker + "</ca>\n" },
    };
    for (const auto& row : cases) {
        const QString text = minimal + row.text;
        SCOPED_TRACE(std::string(row.name) + ": " + text.toStdString());
        QString refusal;
        EXPECT_EQ(filtered(text, &refusal).has_value(), openvpn.read(text).has_value()) << refusal.toStdString();
    }
}
