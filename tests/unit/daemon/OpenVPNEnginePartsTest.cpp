// The pieces of the OpenVPN engine that read what openvpn and the server say, and write what the
// system reads: the management session against a scripted openvpn on a real local socket, the DNS
// options openvpn accepted, the servers of a configuration, addresses from peers and the resolver
// file.
#include "TestPaths.h"
#include "firewall/VPNEndpoint.h"
#include "openvpn/AcceptedConfiguration.h"
#include "openvpn/OpenVPNDirectiveFilter.h"
#include "openvpn/OpenVPNEngine.h"
#include "openvpn/OpenVPNManagement.h"
#include "system/DNSConfigurator.h"
#include "system/DNSSettings.h"
#include "system/IPAddress.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// openvpn's side of a management session started with --management-client.
class ManagementSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts only after the daemon has taken the connection: the socket lives in a
        // fresh temporary directory, and this QLocalSocket plays openvpn's side of the session.
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(management.listen(directory.filePath(QStringLiteral("m.sock"))));
        // The spy exists before the connection is made, so a sessionStarted emitted while waiting
        // for the connection is still counted by the wait below.
        QSignalSpy started(&management, &OpenVPNManagement::sessionStarted);
        openvpn.connectToServer(directory.filePath(QStringLiteral("m.sock")));
        ASSERT_TRUE(openvpn.waitForConnected(5000));
        ASSERT_TRUE(started.wait(5000));
    }

    // What the daemon sent, once `lines` lines have arrived.
    QByteArray receive(int lines)
    {
        // Collects data until at least `lines` newlines have arrived or five seconds pass with
        // nothing new. It then returns whatever came, so a missing command makes the caller's
        // comparison fail instead of hanging the test.
        QByteArray text;
        while (text.count('\n') < lines && openvpn.waitForReadyRead(5000)) {
            text += openvpn.readAll();
        }
        return text;
    }

    void say(const QByteArray& text)
    {
        // The flush pushes the bytes out at once; the daemon reads them only when a later wait
        // runs the event loop.
        openvpn.write(text);
        openvpn.flush();
    }

    // Declared first, so the socket directory is made before the server and the client and
    // outlives both.
    QTemporaryDir directory;
    OpenVPNManagement management;
    QLocalSocket openvpn;
};

} // namespace

TEST_F(ManagementSession, SubscribesThenReleasesTheHold)
{
    // The three subscriptions are expected in this order, with the release of openvpn's hold as
    // the fourth and last line.
    EXPECT_EQ(receive(4), QByteArray("state on\nlog on\nbytecount 1\nhold release\n"));
    EXPECT_TRUE(management.isConnected());
}

TEST_F(ManagementSession, TurnsNotificationsIntoSignals)
{
    // Drains the four opening commands, so that later receive calls see only what the test itself
    // provokes.
    receive(4);
    QSignalSpy states(&management, &OpenVPNManagement::stateChanged);
    QSignalSpy counts(&management, &OpenVPNManagement::byteCount);
    QSignalSpy asked(&management, &OpenVPNManagement::credentialsRequested);
    QSignalSpy failed(&management, &OpenVPNManagement::authenticationFailed);
    QSignalSpy other(&management, &OpenVPNManagement::otherPasswordRequested);
    QSignalSpy logs(&management, &OpenVPNManagement::logLine);
    QSignalSpy holds(&management, &OpenVPNManagement::holdRequested);
    // Split across writes, with an auth token openvpn hands over that must raise nothing.
    say(">INFO:OpenVPN Management Interface Version 5\r\n>HOLD:Waiting for hold release:0\n>PASSWORD:Need 'Auth' user");
    say("name/password\n>PASSWORD:Auth-Token:secret-token\n>LOG:1797129927,,PUSH: a, b, c\n");
    say(">STATE:1797129927,CONNECTED,SUCCESS,10.8.0.2,198.51.100.7,1194,,\n>BYTECOUNT:1200,345\n");
    // The malformed BYTECOUNT with `x` as its first count must be dropped, so only the 1200/345
    // pair is expected below.
    say(">BYTECOUNT:x,1\n>PASSWORD:Verification Failed: 'Auth'\n>PASSWORD:Need 'Private Key' password\n");
    // The private key request is the last line sent, and lines are handled in order, so once it is
    // seen every earlier line has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&other] { return other.count() == 1; }, 5000));

    // Only the `Need 'Auth'` request counts as a credential request; the Auth-Token line raises
    // neither this nor otherPasswordRequested.
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(failed.count(), 1);
    // The name between the quotes of `Need '…' password` is what the signal carries.
    EXPECT_EQ(other.at(0).at(0).toString(), QStringLiteral("Private Key"));
    // Only the LOG line becomes a log line; its timestamp and the empty flags field are cut off,
    // and the text after the second comma, commas included, is kept whole.
    ASSERT_EQ(logs.count(), 1);
    EXPECT_EQ(logs.at(0).at(0).toString(), QStringLiteral("PUSH: a, b, c"));
    ASSERT_EQ(states.count(), 1);
    // The STATE columns after the timestamp map in order to name, description, tunnel address,
    // remote address and remote port.
    const auto state = states.at(0).at(0).value<OpenVPNManagement::State>();
    EXPECT_EQ(state.name, QStringLiteral("CONNECTED"));
    EXPECT_EQ(state.description, QStringLiteral("SUCCESS"));
    EXPECT_EQ(state.tunnelAddress, QStringLiteral("10.8.0.2"));
    EXPECT_EQ(state.remoteAddress, QStringLiteral("198.51.100.7"));
    EXPECT_EQ(state.remotePort, QStringLiteral("1194"));
    ASSERT_EQ(counts.count(), 1);
    // Bytes in, then bytes out, as 64-bit unsigned counts.
    EXPECT_EQ(counts.at(0), QVariantList({ quint64(1200), quint64(345) }));
    EXPECT_EQ(holds.count(), 1);
}

TEST_F(ManagementSession, RestartsAndReleasesTheHoldWhenAsked)
{
    receive(4);
    QSignalSpy holds(&management, &OpenVPNManagement::holdRequested);
    // While a session is open, a restart is asked for by sending openvpn a SIGUSR1 through its
    // `signal` command, and the call reports true.
    EXPECT_TRUE(management.requestRestart());
    EXPECT_EQ(receive(1), QByteArray("signal SIGUSR1\n"));
    // After its restart openvpn holds again (--management-hold); it goes on only when released.
    say(">STATE:1797129927,RECONNECTING,SIGUSR1,,,,,\n>HOLD:Waiting for hold release:2\n");
    // The second HOLD raises holdRequested again; the hold is released below only by an explicit
    // releaseHold.
    ASSERT_TRUE(holds.wait(5000));
    management.releaseHold();
    EXPECT_EQ(receive(1), QByteArray("hold release\n"));

    openvpn.disconnectFromServer();
    // The disconnect is seen through the event loop, hence the wait. Afterwards requestRestart has
    // no session to write to and reports false.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !management.isConnected(); }, 5000));
    EXPECT_FALSE(management.requestRestart());
}

TEST_F(ManagementSession, SendsCredentialsQuotedAndAsksToExit)
{
    receive(4);
    // The username holds a double quote. The password holds a backslash, a double quote, a space
    // and a non-ASCII letter.
    management.sendCredentials(QStringLiteral("al\"ice"), QStringLiteral("p\\a\"ss wörd"));
    // Each value goes in double quotes, with backslash and double quote escaped by a backslash,
    // e.g. al"ice becomes "al\"ice". The space stays inside the quotes, ö goes out as its two
    // UTF-8 bytes, and the username line comes before the password line.
    EXPECT_EQ(
        receive(2), QByteArray("username \"Auth\" \"al\\\"ice\"\npassword \"Auth\" \"p\\\\a\\\"ss w\xc3\xb6rd\"\n"));
    // An exit is asked for with SIGTERM, the same way a restart uses SIGUSR1.
    EXPECT_TRUE(management.requestExit());
    EXPECT_EQ(receive(1), QByteArray("signal SIGTERM\n"));
}

TEST_F(ManagementSession, ReportsTheEnvironmentOfTheTunnelOnceItIsUp)
{
    receive(4);
    QSignalSpy up(&management, &OpenVPNManagement::tunnelUp);
    QSignalSpy failed(&management, &OpenVPNManagement::commandFailed);
    // The environment of a tunnel going down is not the tunnel's DNS.
    say(">UPDOWN:DOWN\n>UPDOWN:ENV,foreign_option_1=dhcp-option DNS 10.8.0.99\n>UPDOWN:ENV,END\n");
    say(">UPDOWN:UP\n>UPDOWN:ENV,dev=lumenharbor0\n>UPDOWN:ENV,foreign_option_1=dhcp-option DNS 10.8.0.1\n");
    // An entry without '=' is dropped; `a=b=c` is split at its first '=' only, giving name `a` and
    // value `b=c`.
    say(">UPDOWN:ENV,noequals\n>UPDOWN:ENV,a=b=c\n");
    // A NUL is not openvpn's: such an entry would otherwise lose its name or its value in the text.
    const char withNul[] = ">UPDOWN:ENV,\0dev=tap0\n>UPDOWN:ENV,dns=\0x\n>UPDOWN:ENV,END\n";
    // sizeof minus one drops only the array's terminator and keeps the embedded NULs; built from a
    // plain char pointer, the array would stop at the first NUL. Both entries with a NUL are left
    // out of the expected list.
    say(QByteArray(withNul, sizeof(withNul) - 1));
    // An older openvpn ends the list with the next notification.
    say(">UPDOWN:UP\n>UPDOWN:ENV,x=1\n>STATE:1797129927,CONNECTED,SUCCESS,10.8.0.2,198.51.100.7,1194,,\n");
    ASSERT_TRUE(QTest::qWaitFor([&up] { return up.count() == 2; }, 5000));
    using Environment = QList<QPair<QString, QString>>;
    EXPECT_EQ(up.at(0).at(0).value<Environment>(),
        Environment({ { QStringLiteral("dev"), QStringLiteral("lumenharbor0") },
            { QStringLiteral("foreign_option_1"), QStringLiteral("dhcp-option DNS 10.8.0.1") },
            { QStringLiteral("a"), QStringLiteral("b=c") } }));
    EXPECT_EQ(up.at(1).at(0).value<Environment>(), Environment({ { QStringLiteral("x"), QStringLiteral("1") } }));
    // None of the UPDOWN lines, odd ones included, counts as a refused command.
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(ManagementSession, ReportsACommandOpenVPNRefusedWithoutItsText)
{
    receive(4);
    QSignalSpy failed(&management, &OpenVPNManagement::commandFailed);
    QSignalSpy logs(&management, &OpenVPNManagement::logLine);
    // A SUCCESS reply raises nothing and does not reach the log.
    say("SUCCESS: 'Auth' username entered, but not yet verified\n");
    // The refusal echoes the rejected parameter. The expectations below show that commandFailed
    // carries no arguments and that no log line is raised, so that text goes nowhere.
    say("ERROR: Options error: Parameter at TCP:0 is too long (256 chars max): secretsecret\n");
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).isEmpty());
    EXPECT_EQ(logs.count(), 0);
}

// One credential and whether isSendableCredential must accept it; `name` becomes the gtest
// parameter name.
struct CredentialCase {
    const char* name;
    QString value;
    bool sendable;
};

class CredentialTest : public ::testing::TestWithParam<CredentialCase> { };

// What openvpn would not read back as one parameter of one command never reaches it.
TEST_P(CredentialTest, IsSentOnlyWhenOpenVPNReadsItAsOneParameter)
{
    EXPECT_EQ(OpenVPNManagement::isSendableCredential(GetParam().value), GetParam().sendable);
}

INSTANTIATE_TEST_SUITE_P(Values, CredentialTest,
    ::testing::Values(CredentialCase { "Plain", QStringLiteral("p\\a\"ss w\u00f6rd"), true },
        CredentialCase { "Empty", QString(), true },
        CredentialCase { "AtTheParameterLimit", QString(255, QLatin1Char('A')), true },
        CredentialCase { "OverTheParameterLimit", QString(256, QLatin1Char('A')), false },
        CredentialCase { "TwoByteCharactersCountTwice", QString(128, QChar(0xe9)), false },
        CredentialCase { "QuotesEscapedStillFit", QString(255, QLatin1Char('"')), true },
        // 1007 bytes, then what openvpn took for a command of its own once its line buffer overflowed.
        CredentialCase { "LineBufferOverflow",
            QString(1007, QLatin1Char('B')) + QStringLiteral("X") + QStringLiteral("state off #"), false },
        CredentialCase { "LineFeed", QStringLiteral("a\nsignal SIGTERM"), false },
        CredentialCase { "CarriageReturn", QStringLiteral("a\rb"), false },
        CredentialCase { "Nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false },
        CredentialCase { "Tab", QStringLiteral("a\tb"), false },
        CredentialCase { "Escape", QStringLiteral("a\x1b[2J"), false },
        CredentialCase { "Delete", QStringLiteral("a\x7f"), false },
        CredentialCase { "C1Control", QStringLiteral("a") + QChar(0x85), false },
        CredentialCase { "LoneSurrogate", QStringLiteral("a") + QChar(0xd800), false },
        CredentialCase { "SurrogatePair", QStringLiteral("\U0001F512"), true }),
    [](const ::testing::TestParamInfo<CredentialCase>& info) { return std::string(info.param.name); });

TEST(OpenVPNManagementTest, TakesOneSessionOnly)
{
    QTemporaryDir directory;
    OpenVPNManagement management;
    const QString path = directory.filePath(QStringLiteral("m.sock"));
    // The server listens at a path it owns; once the first client is taken, the path is gone and a
    // second client cannot connect within a second.
    ASSERT_TRUE(management.listen(path));
    QSignalSpy started(&management, &OpenVPNManagement::sessionStarted);
    QLocalSocket first;
    first.connectToServer(path);
    ASSERT_TRUE(started.wait(5000));
    // The socket file is gone: nobody else can reach the interface while openvpn holds it.
    EXPECT_FALSE(QFile::exists(path));
    QLocalSocket second;
    second.connectToServer(path);
    EXPECT_FALSE(second.waitForConnected(1000));
}

using Environment = QList<QPair<QString, QString>>;

// One openvpn environment, given as name/value pairs, with the servers and search domains expected
// from it.
struct DNSEnvironmentCase {
    const char* name;
    Environment environment;
    // In systemd-resolved's form, which shows the port.
    QStringList servers;
    QStringList domains;
};

class AcceptedDNSTest : public ::testing::TestWithParam<DNSEnvironmentCase> { };

TEST_P(AcceptedDNSTest, KeepsOnlyAddressesAndHostNames)
{
    // The environment is read in one pass, then each server is rendered by resolvedForm. As the
    // cases show, port 53 is left out; any other port is appended, with an IPv6 address in
    // brackets, e.g. `[fd00::1]:5353`.
    const DNSSettings settings = DNSSettings::fromOpenVPNEnvironment(GetParam().environment);
    QStringList servers;
    for (const DNSServer& server : settings.servers) {
        servers << server.resolvedForm();
    }
    EXPECT_EQ(servers, GetParam().servers);
    EXPECT_EQ(settings.domains, GetParam().domains);
}

INSTANTIATE_TEST_SUITE_P(Environments, AcceptedDNSTest,
    ::testing::Values(DNSEnvironmentCase { "Classic",
                          { { "foreign_option_1", "dhcp-option DNS 10.8.0.53" }, { "route_gateway_1", "10.8.0.1" },
                              { "foreign_option_2", "dhcp-option DOMAIN vpn.example" },
                              { "foreign_option_3", "dhcp-option DNS6 fd00::53" } },
                          { "10.8.0.53", "fd00::53" }, { "vpn.example" } },
        DNSEnvironmentCase { "InOpenVPNsNumbering",
            { { "foreign_option_10", "dhcp-option DNS 10.8.0.10" }, { "foreign_option_2", "dhcp-option DNS 10.8.0.2" },
                { "foreign_option_1", "dhcp-option dns 10.8.0.2" } },
            { "10.8.0.2", "10.8.0.10" }, {} },
        // `dns server 0 address 10.8.0.1:53` as openvpn reports it.
        DNSEnvironmentCase { "DNSOptionWithItsPort",
            { { "foreign_option_1", "dhcp-option DNS 10.8.0.1" }, { "dns_server_1_port_1", "53" },
                { "dns_server_1_address_1", "10.8.0.1" } },
            { "10.8.0.1" }, {} },
        DNSEnvironmentCase { "DNSOptionOnOtherPorts",
            { { "foreign_option_3", "dhcp-option DOMAIN-SEARCH b.example" },
                { "foreign_option_2", "dhcp-option DNS6 fd00::1" }, { "foreign_option_1", "dhcp-option DNS 10.8.0.1" },
                { "dns_server_1_port_2", "5353" }, { "dns_server_1_address_2", "fd00::1" },
                { "dns_server_1_port_1", "5353" }, { "dns_server_1_address_1", "10.8.0.1" },
                { "dns_server_2_address_1", "10.8.0.2" }, { "dns_search_domain_1", "b.example" } },
            { "10.8.0.1:5353", "[fd00::1]:5353", "10.8.0.2" }, { "b.example" } },
        // openvpn's foreign_option copies of the `dns` servers lose their ports; the `dns` ones hold.
        DNSEnvironmentCase { "DNSOptionOverDHCPOption",
            { { "foreign_option_1", "dhcp-option DNS 10.8.0.99" }, { "dns_server_1_address_1", "10.8.0.1" } },
            { "10.8.0.1" }, {} },
        DNSEnvironmentCase { "NotAddresses",
            { { "foreign_option_1", "dhcp-option DNS evil.example" },
                { "foreign_option_2", "dhcp-option DNS 10.8.0.999" },
                { "foreign_option_3", "dhcp-option DNS6 fe80::1%a#b$(x)" },
                { "foreign_option_4", "dhcp-option DNS6 fe80::1%eth0" },
                { "foreign_option_5", "dhcp-option DNS 10.8.0.1 extra" }, { "dns_server_1_address_1", "1" },
                { "dns_server_2_address_1", "fe80::1%x;flush" } },
            {}, {} },
        DNSEnvironmentCase { "BadPorts",
            { { "dns_server_1_address_1", "10.8.0.1" }, { "dns_server_1_port_1", "65536" },
                { "dns_server_2_address_1", "10.8.0.2" }, { "dns_server_2_port_1", "x" } },
            {}, {} },
        DNSEnvironmentCase { "DomainsThatWouldChangeTheFile",
            { { "foreign_option_1", "dhcp-option DOMAIN a;b" }, { "foreign_option_2", "dhcp-option DOMAIN -x.example" },
                { "foreign_option_3", "dhcp-option DOMAIN a/b" } },
            {}, {} },
        DNSEnvironmentCase { "Nothing",
            { { "ifconfig_local", "10.8.0.2" }, { "dev", "lumenharbor0" },
                { "foreign_option", "dhcp-option DNS 1.1.1.1" } },
            {}, {} }),
    [](const ::testing::TestParamInfo<DNSEnvironmentCase>& info) { return std::string(info.param.name); });

// `canonical` is the text expected back from a parsed address; nullopt means the text must be
// refused.
struct AddressCase {
    const char* name;
    QString text;
    std::optional<QString> canonical;
};

class AddressCheckTest : public ::testing::TestWithParam<AddressCase> { };

// Addresses from clients, servers and openvpn reach firewall rules, resolver files and arguments.
TEST_P(AddressCheckTest, TakesExactlyOneAddress)
{
    // Parsing must succeed exactly when a canonical form is expected, and then give back that
    // exact text.
    const std::optional<IPAddress> address = IPAddress::parse(GetParam().text);
    ASSERT_EQ(address.has_value(), GetParam().canonical.has_value());
    if (address) {
        EXPECT_EQ(address->text(), *GetParam().canonical);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, AddressCheckTest,
    ::testing::Values(AddressCase { "IPv4", QStringLiteral("10.8.0.1"), QStringLiteral("10.8.0.1") },
        AddressCase { "IPv6Canonical", QStringLiteral("2001:DB8:0:0::1"), QStringLiteral("2001:db8::1") },
        AddressCase { "IPv4MappedIPv6", QStringLiteral("::ffff:10.8.0.1"), QStringLiteral("::ffff:10.8.0.1") },
        AddressCase { "ScopeIdentifier", QStringLiteral("fe80::1%eth0"), std::nullopt },
        AddressCase { "ScopeThatFlushesTheRuleset", QStringLiteral("fe80::1%x;flush ruleset"), std::nullopt },
        AddressCase { "ScopeThatRunsAShell", QStringLiteral("fe80::1%a#b$(x)"), std::nullopt },
        AddressCase { "LeadingSpace", QStringLiteral(" 10.8.0.1"), std::nullopt },
        AddressCase { "TrailingLineFeed", QStringLiteral("10.8.0.1\n"), std::nullopt },
        AddressCase { "Bracketed", QStringLiteral("[::1]"), std::nullopt },
        AddressCase { "WithPort", QStringLiteral("10.8.0.1:53"), std::nullopt },
        AddressCase { "ShortIPv4", QStringLiteral("1"), std::nullopt },
        AddressCase { "OctetOutOfRange", QStringLiteral("10.8.0.256"), std::nullopt },
        AddressCase { "HostName", QStringLiteral("vpn.example"), std::nullopt },
        AddressCase { "FullWidthDigits", QStringLiteral("\uff11.2.3.4"), std::nullopt },
        AddressCase { "Empty", QString(), std::nullopt }),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// A PEM-shaped block whose body is never read; the cases use it only to put lines inside and
// around an inline block.
const QString certificate
    = QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n");

// A configuration body (the test prefixes `client`), the servers expected from it and the device
// type as a plain string.
struct ConfigurationCase {
    const char* name;
    QString text;
    QList<VPNEndpoint> endpoints;
    const char* deviceType;
};

class AcceptedConfigurationTest : public ::testing::TestWithParam<ConfigurationCase> { };

// The servers, device and protocol come from the directives the filter accepted, read once with
// openvpn's rules: nothing inside an inline block or a comment counts.
TEST_P(AcceptedConfigurationTest, TakesServersAndDeviceFromTheAcceptedDirectives)
{
    QString refusal;
    // On refusal, the filter's reason is printed with the failed assertion.
    const std::optional<AcceptedConfiguration> accepted
        = OpenVPNDirectiveFilter::filter(QStringLiteral("client\n") + GetParam().text, &refusal);
    ASSERT_TRUE(accepted.has_value()) << refusal.toStdString();
    EXPECT_EQ(accepted->endpoints(), GetParam().endpoints);
    EXPECT_EQ(accepted->deviceType(), QString::fromLatin1(GetParam().deviceType));
}

INSTANTIATE_TEST_SUITE_P(Configurations, AcceptedConfigurationTest,
    ::testing::Values(
        ConfigurationCase { "PortAndProtoFillIn",
            QStringLiteral("proto tcp-client\nport 443\n  remote 198.51.100.7\nremote 198.51.100.8 1195 udp\n"
                           "remote vpn.example 1194\nremote 2001:db8::1 1196 tcp6\nremote 198.51.100.7\n"),
            { { *IPAddress::parse(QStringLiteral("198.51.100.7")), 443, VPNEndpoint::Transport::TCP },
                { *IPAddress::parse(QStringLiteral("198.51.100.8")), 1195, VPNEndpoint::Transport::UDP },
                { *IPAddress::parse(QStringLiteral("2001:db8::1")), 1196, VPNEndpoint::Transport::TCP } },
            "tun" },
        ConfigurationCase { "Defaults", QStringLiteral("remote 203.0.113.1\n"),
            { { *IPAddress::parse(QStringLiteral("203.0.113.1")), 1194, VPNEndpoint::Transport::UDP } }, "tun" },
        ConfigurationCase { "LastPortWins", QStringLiteral("rport 443\nport 1195\nremote 203.0.113.1\n"),
            { { *IPAddress::parse(QStringLiteral("203.0.113.1")), 1195, VPNEndpoint::Transport::UDP } }, "tun" },
        ConfigurationCase { "RemoteInsideAnInlineBlock",
            QStringLiteral("remote 198.51.100.7 1194\n<ca>\n") + certificate
                + QStringLiteral("remote 192.0.2.7 53 udp\ndev tap\n") + certificate + QStringLiteral("</ca>\n"),
            { { *IPAddress::parse(QStringLiteral("198.51.100.7")), 1194, VPNEndpoint::Transport::UDP } }, "tun" },
        ConfigurationCase { "CommentsAndQuoting",
            QStringLiteral("# remote 192.0.2.8 53\n;dev tap\n--remote \"198.51.100.9\" '443' tcp # x\n"),
            { { *IPAddress::parse(QStringLiteral("198.51.100.9")), 443, VPNEndpoint::Transport::TCP } }, "tun" },
        ConfigurationCase { "TapDevice", QStringLiteral("dev tap0\nremote 203.0.113.1\n"),
            { { *IPAddress::parse(QStringLiteral("203.0.113.1")), 1194, VPNEndpoint::Transport::UDP } }, "tap" },
        ConfigurationCase { "DeviceTypeWinsOverTheName", QStringLiteral("dev-type tap\ndev tun0\nremote 203.0.113.1\n"),
            { { *IPAddress::parse(QStringLiteral("203.0.113.1")), 1194, VPNEndpoint::Transport::UDP } }, "tap" }),
    [](const ::testing::TestParamInfo<ConfigurationCase>& info) { return std::string(info.param.name); });

TEST(OpenVPNEngineTest, DaemonDirectivesComeLastAndNameNoScriptOrFile)
{
    // Each directive is looked for as a whole line preceded by a newline, so a directive that only
    // begins another line does not count, and none may be the very first line.
    const QString text = OpenVPNEngine::daemonDirectives(QStringLiteral("tun"), QStringLiteral("/run/x/m.sock"), true);
    for (const char* line : { "dev-type tun", "dev lumenharbor0", "management /run/x/m.sock unix", "management-client",
             "management-hold", "management-query-passwords", "management-up-down", "auth-user-pass",
             "auth-retry interact", "auth-nocache", "script-security 1", "persist-remote-ip" }) {
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + QString::fromLatin1(line) + QLatin1Char('\n'))) << line;
    }
    // With the last argument false, no auth-user-pass line is written.
    EXPECT_FALSE(OpenVPNEngine::daemonDirectives(QStringLiteral("tun"), QStringLiteral("/m"), false)
                     .contains(QStringLiteral("auth-user-pass")));
}

// A resolver file in a directory of the test's own.
class ResolverFileTest : public ::testing::Test {
protected:
    // QFile truncates on WriteOnly, so each write replaces the whole file. The ASSERT returns only
    // from this helper.
    void write(const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray read() const
    {
        QFile file(path);
        // An unreadable or missing file reads as empty, which fails every comparison against real
        // text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir directory;
    // Relies on `directory` being declared first, so it exists when the path is built from it.
    const QString path = directory.filePath(QStringLiteral("resolv.conf"));
};

TEST_F(ResolverFileTest, RewritesTheFileAndPutsTheOldTextBack)
{
    write("nameserver 192.0.2.1\noptions edns0\n");
    {
        // The inner scope ends the configurator's life before the last read, so the final check
        // sees what its destruction did to the file.
        DNSConfigurator dns(path);
        QString problem;
        // A resolver file names no port: a resolver on another one is left out.
        const DNSSettings settings { { { QStringLiteral("10.8.0.53"), 53 }, { QStringLiteral("10.8.0.54"), 5353 } },
            { QStringLiteral("vpn.example") } };
        ASSERT_TRUE(dns.apply(QStringLiteral("lumenharbor0"), settings, &problem));
        const QByteArray applied = read();
        // Only the port-53 resolver is written, followed by the search line; the file's old
        // nameserver is gone.
        EXPECT_TRUE(applied.contains("\nnameserver 10.8.0.53\nsearch vpn.example\n"));
        EXPECT_FALSE(applied.contains("192.0.2.1"));
        EXPECT_FALSE(applied.contains("10.8.0.54"));
        // Restoring gives back the text from before apply, options line included, and reports it
        // as `<path> restored`.
        EXPECT_EQ(dns.restore(), path + QStringLiteral(" restored"));
        EXPECT_EQ(read(), QByteArray("nameserver 192.0.2.1\noptions edns0\n"));

        // A file someone else rewrote while the tunnel was up is theirs: it stays.
        ASSERT_TRUE(
            dns.apply(QStringLiteral("lumenharbor0"), { { { QStringLiteral("10.8.0.53"), 53 } }, {} }, &problem));
        // The file is changed behind the configurator's back while its settings are in place.
        write("nameserver 192.0.2.99\n");
    }
    EXPECT_EQ(read(), QByteArray("nameserver 192.0.2.99\n"));
}

TEST_F(ResolverFileTest, SameResolversAgainLeaveTheFileAsItIs)
{
    write("nameserver 192.0.2.1\n");
    DNSConfigurator dns(path);
    QString problem;
    const DNSSettings settings { { { QStringLiteral("10.8.0.53"), 53 } }, { QStringLiteral("vpn.example") } };
    ASSERT_TRUE(dns.apply(QStringLiteral("lumenharbor0"), settings, &problem));
    // Dated back, so that a rewrite, however fast, shows.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    file.close();
    // A tunnel set up again with the same resolvers: no moment with the LAN's resolvers back.
    EXPECT_EQ(dns.apply(QStringLiteral("lumenharbor0"), settings, &problem), path + QStringLiteral(" unchanged"));
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
    // Others are put in place, and the earlier text still comes back at the end.
    const DNSSettings other { { { QStringLiteral("10.8.0.54"), 53 } }, {} };
    ASSERT_TRUE(dns.apply(QStringLiteral("lumenharbor0"), other, &problem));
    EXPECT_TRUE(read().contains("nameserver 10.8.0.54\n"));
    EXPECT_EQ(dns.restore(), path + QStringLiteral(" restored"));
    // The text kept from the first apply comes back, not the text of the intermediate one.
    EXPECT_EQ(read(), QByteArray("nameserver 192.0.2.1\n"));
}

TEST_F(ResolverFileTest, NoResolverMeansNothingChanges)
{
    write("nameserver 192.0.2.1\n");
    DNSConfigurator dns(path);
    QString problem;
    // Domains without any server are refused, with a reason.
    EXPECT_FALSE(dns.apply(QStringLiteral("lumenharbor0"), { {}, { QStringLiteral("vpn.example") } }, &problem));
    EXPECT_FALSE(problem.isEmpty());
    // Resolvers only on ports a resolver file cannot name: the file stays as it was.
    problem.clear();
    EXPECT_FALSE(
        dns.apply(QStringLiteral("lumenharbor0"), { { { QStringLiteral("10.8.0.53"), 5353 } }, {} }, &problem));
    // The reason given for a resolver only on port 5353 names port 53.
    EXPECT_TRUE(problem.contains(QStringLiteral("53"))) << problem.toStdString();
    EXPECT_EQ(read(), QByteArray("nameserver 192.0.2.1\n"));
}

// Debian's resolvconf puts the records of /run/resolvconf/interface in the order of the patterns in
// /etc/resolvconf/interface-order. Its own list-records (installed, or unpacked by
// tools/install-deps.sh without installing it, where the build names) runs here on a directory of
// the test's own.
TEST(DNSConfiguratorTest, ResolvconfRanksTheTunnelsRecordBeforeTheLAN)
{
    // The installed script and order file are tried first; otherwise both come from the directory
    // named by LUMENHARBOR_RESOLVCONF_DIR.
    QString script = QStringLiteral("/lib/resolvconf/list-records");
    QString order = QStringLiteral("/etc/resolvconf/interface-order");
    if (!QFile::exists(script) || !QFile::exists(order)) {
        const QString unpacked = qEnvironmentVariable("LUMENHARBOR_RESOLVCONF_DIR");
        script = unpacked + QStringLiteral("/lib/resolvconf/list-records");
        order = unpacked + QStringLiteral("/etc/resolvconf/interface-order");
    }
    QFile original(script);
    if (!original.open(QIODevice::ReadOnly) || !QFile::exists(order)) {
        const std::string missing = "resolvconf is neither installed nor unpacked at " + script.toStdString()
            + " (tools/install-deps.sh unpacks it)";
        // Without the script the test is skipped, unless LUMENHARBOR_REQUIRE_RESOLVCONF is set, in
        // which case it fails.
        if (qEnvironmentVariableIsSet("LUMENHARBOR_REQUIRE_RESOLVCONF")) {
            FAIL() << missing;
        }
        GTEST_SKIP() << missing;
    }
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QString text = QString::fromUtf8(original.readAll());
    // Both texts must be present before they are replaced, so a script laid out differently fails
    // here instead of quietly reading the system's run directory.
    ASSERT_TRUE(text.contains(QStringLiteral("RUN_DIR=/run/resolvconf\n")));
    ASSERT_TRUE(text.contains(QStringLiteral("/etc/resolvconf/interface-order")));
    // The copy reads records from the temporary directory and the order file from its quoted path.
    text.replace(QStringLiteral("RUN_DIR=/run/resolvconf\n"), QStringLiteral("RUN_DIR='%1'\n").arg(directory.path()));
    text.replace(QStringLiteral("/etc/resolvconf/interface-order"), QStringLiteral("'%1'").arg(order));
    QFile copy(directory.filePath(QStringLiteral("list-records")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(text.toUtf8());
    copy.close();

    // The name under which the tunnel device's record is filed.
    const QString ours = DNSConfigurator::resolvconfRecord(QStringLiteral("lumenharbor0"));
    ASSERT_TRUE(QDir(directory.path()).mkpath(QStringLiteral("interface")));
    // Interface names of several kinds plus the tunnel's record. All of them get the same content,
    // so only the name can decide the order.
    const QStringList records { QStringLiteral("enp0s3.dhclient"), QStringLiteral("eth0.inet"),
        QStringLiteral("wlp2s0.dhclient"), QStringLiteral("br0.inet"), QStringLiteral("ppp0"), ours };
    for (const QString& record : records) {
        QFile file(directory.filePath(QStringLiteral("interface/") + record));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("nameserver 192.0.2.1\n");
    }
    QProcess listing;
    // The daemon runs resolvconf with no locale set.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    listing.setProcessEnvironment(environment);
    // The copy is run through bash, so it needs no execute permission.
    listing.start(QStringLiteral("/bin/bash"), { copy.fileName() });
    ASSERT_TRUE(listing.waitForFinished(10000));
    ASSERT_EQ(listing.exitCode(), 0) << listing.readAllStandardError().toStdString();
    const QStringList listed
        = QString::fromUtf8(listing.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Every record must be listed once, and the tunnel's record must come first.
    ASSERT_EQ(listed.size(), records.size()) << listed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(listed.first().toStdString(), ours.toStdString()) << listed.join(QLatin1Char(' ')).toStdString();
}
