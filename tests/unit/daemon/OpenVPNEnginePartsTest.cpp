// The pieces of the OpenVPN engine that read what openvpn and the server say, and write what the
// system reads: the management session against a scripted openvpn on a real local socket, pushed
// DNS options, the servers of a configuration, the resolver file and the kill-switch rules.
#include "DNSConfigurator.h"
#include "DNSSettings.h"
#include "KillSwitch.h"
#include "OpenVPNEngine.h"
#include "OpenVPNManagement.h"

#include <QFile>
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
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(management.listen(directory.filePath(QStringLiteral("m.sock"))));
        QSignalSpy started(&management, &OpenVPNManagement::sessionStarted);
        openvpn.connectToServer(directory.filePath(QStringLiteral("m.sock")));
        ASSERT_TRUE(openvpn.waitForConnected(5000));
        ASSERT_TRUE(started.wait(5000));
    }

    // What the daemon sent, once `lines` lines have arrived.
    QByteArray receive(int lines)
    {
        QByteArray text;
        while (text.count('\n') < lines && openvpn.waitForReadyRead(5000)) {
            text += openvpn.readAll();
        }
        return text;
    }

    void say(const QByteArray& text)
    {
        openvpn.write(text);
        openvpn.flush();
    }

    QTemporaryDir directory;
    OpenVPNManagement management;
    QLocalSocket openvpn;
};

} // namespace

TEST_F(ManagementSession, SubscribesThenReleasesTheHold)
{
    EXPECT_EQ(receive(4), QByteArray("state on\nlog on\nbytecount 1\nhold release\n"));
    EXPECT_TRUE(management.isConnected());
}

TEST_F(ManagementSession, TurnsNotificationsIntoSignals)
{
    receive(4);
    QSignalSpy states(&management, &OpenVPNManagement::stateChanged);
    QSignalSpy counts(&management, &OpenVPNManagement::byteCount);
    QSignalSpy asked(&management, &OpenVPNManagement::credentialsRequested);
    QSignalSpy failed(&management, &OpenVPNManagement::authenticationFailed);
    QSignalSpy other(&management, &OpenVPNManagement::otherPasswordRequested);
    QSignalSpy logs(&management, &OpenVPNManagement::logLine);
    // Split across writes, with an auth token openvpn hands over that must raise nothing.
    say(">INFO:OpenVPN Management Interface Version 5\r\n>HOLD:Waiting for hold release:0\n>PASSWORD:Need 'Auth' user");
    say("name/password\n>PASSWORD:Auth-Token:secret-token\n>LOG:1797129927,,PUSH: a, b, c\n");
    say(">STATE:1797129927,CONNECTED,SUCCESS,10.8.0.2,198.51.100.7,1194,,\n>BYTECOUNT:1200,345\n");
    say(">BYTECOUNT:x,1\n>PASSWORD:Verification Failed: 'Auth'\n>PASSWORD:Need 'Private Key' password\n");
    ASSERT_TRUE(QTest::qWaitFor([&other] { return other.count() == 1; }, 5000));

    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(other.at(0).at(0).toString(), QStringLiteral("Private Key"));
    ASSERT_EQ(logs.count(), 1);
    EXPECT_EQ(logs.at(0).at(0).toString(), QStringLiteral("PUSH: a, b, c"));
    ASSERT_EQ(states.count(), 1);
    const auto state = states.at(0).at(0).value<OpenVPNManagement::State>();
    EXPECT_EQ(state.name, QStringLiteral("CONNECTED"));
    EXPECT_EQ(state.description, QStringLiteral("SUCCESS"));
    EXPECT_EQ(state.tunnelAddress, QStringLiteral("10.8.0.2"));
    EXPECT_EQ(state.remoteAddress, QStringLiteral("198.51.100.7"));
    EXPECT_EQ(state.remotePort, QStringLiteral("1194"));
    ASSERT_EQ(counts.count(), 1);
    EXPECT_EQ(counts.at(0), QVariantList({ quint64(1200), quint64(345) }));
}

TEST_F(ManagementSession, SendsCredentialsQuotedAndAsksToExit)
{
    receive(4);
    management.sendCredentials(QStringLiteral("al\"ice"), QStringLiteral("p\\a\"ss wörd"));
    EXPECT_EQ(
        receive(2), QByteArray("username \"Auth\" \"al\\\"ice\"\npassword \"Auth\" \"p\\\\a\\\"ss w\xc3\xb6rd\"\n"));
    EXPECT_TRUE(management.requestExit());
    EXPECT_EQ(receive(1), QByteArray("signal SIGTERM\n"));
}

TEST(OpenVPNManagementTest, TakesOneSessionOnly)
{
    QTemporaryDir directory;
    OpenVPNManagement management;
    const QString path = directory.filePath(QStringLiteral("m.sock"));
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

struct PushCase {
    const char* name;
    const char* options;
    QStringList servers;
    QStringList domains;
};

class PushedDNSTest : public ::testing::TestWithParam<PushCase> { };

TEST_P(PushedDNSTest, KeepsOnlyAddressesAndHostNames)
{
    DNSSettings settings;
    settings.addPushedOptions(QString::fromUtf8(GetParam().options));
    EXPECT_EQ(settings.servers, GetParam().servers);
    EXPECT_EQ(settings.domains, GetParam().domains);
}

INSTANTIATE_TEST_SUITE_P(Options, PushedDNSTest,
    ::testing::Values(
        PushCase { "Classic",
            "dhcp-option DNS 10.8.0.53,route-gateway 10.8.0.1,dhcp-option DOMAIN vpn.example,dhcp-option DNS6 fd00::53",
            { "10.8.0.53", "fd00::53" }, { "vpn.example" } },
        PushCase { "Repeated", "dhcp-option DNS 10.8.0.53,dhcp-option dns 10.8.0.53", { "10.8.0.53" }, {} },
        PushCase { "NewForm", "dns server 0 address 10.8.0.53 10.8.0.54,dns search-domains a.example b.example",
            { "10.8.0.53", "10.8.0.54" }, { "a.example", "b.example" } },
        PushCase { "NotAddresses", "dhcp-option DNS evil.example,dhcp-option DNS 10.8.0.999", {}, {} },
        PushCase { "DomainsThatWouldChangeTheFile",
            "dhcp-option DOMAIN a;b,dhcp-option DOMAIN -x.example,dhcp-option DOMAIN a/b", {}, {} },
        PushCase { "Nothing", "route-gateway 10.8.0.1,topology subnet,ping 10", {}, {} }),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

TEST(OpenVPNEngineTest, FindsTheServersAConfigurationNamesByAddress)
{
    const QList<VPNEndpoint> endpoints = OpenVPNEngine::endpoints(
        QStringLiteral("client\nproto tcp-client\nport 443\n  remote 198.51.100.7\nremote 198.51.100.8 1195 udp\n"
                       "remote vpn.example 1194\nremote 2001:db8::1 1196 tcp6\nremote 198.51.100.7\n"));
    EXPECT_EQ(endpoints,
        QList<VPNEndpoint>({ { QStringLiteral("198.51.100.7"), 443, QStringLiteral("tcp") },
            { QStringLiteral("198.51.100.8"), 1195, QStringLiteral("udp") },
            { QStringLiteral("2001:db8::1"), 1196, QStringLiteral("tcp") } }));
    EXPECT_EQ(OpenVPNEngine::endpoints(QStringLiteral("remote 203.0.113.1\n")),
        QList<VPNEndpoint>({ { QStringLiteral("203.0.113.1"), 1194, QStringLiteral("udp") } }));
}

TEST(OpenVPNEngineTest, DaemonDirectivesComeLastAndNameNoScriptOrFile)
{
    const QString text = OpenVPNEngine::daemonDirectives(QStringLiteral("tun"), QStringLiteral("/run/x/m.sock"), true);
    for (const char* line : { "dev-type tun", "dev lumenharbor0", "management /run/x/m.sock unix", "management-client",
             "management-hold", "management-query-passwords", "auth-user-pass", "auth-retry interact", "auth-nocache",
             "script-security 1" }) {
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + QString::fromLatin1(line) + QLatin1Char('\n'))) << line;
    }
    EXPECT_FALSE(OpenVPNEngine::daemonDirectives(QStringLiteral("tun"), QStringLiteral("/m"), false)
                     .contains(QStringLiteral("auth-user-pass")));
    EXPECT_EQ(OpenVPNEngine::deviceType(QStringLiteral("dev tap0\n")), QStringLiteral("tap"));
    EXPECT_EQ(OpenVPNEngine::deviceType(QStringLiteral("dev tun\n")), QStringLiteral("tun"));
}

TEST(DNSConfiguratorTest, RewritesTheFileAndPutsTheOldTextBack)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("resolv.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nameserver 192.0.2.1\noptions edns0\n");
    file.close();

    {
        DNSConfigurator dns(path);
        QString problem;
        ASSERT_TRUE(dns.apply(QStringLiteral("lumenharbor0"),
            { { QStringLiteral("10.8.0.53") }, { QStringLiteral("vpn.example") } }, &problem));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray applied = file.readAll();
        file.close();
        EXPECT_TRUE(applied.contains("\nnameserver 10.8.0.53\nsearch vpn.example\n"));
        EXPECT_FALSE(applied.contains("192.0.2.1"));
        EXPECT_EQ(dns.restore(), path + QStringLiteral(" restored"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("nameserver 192.0.2.1\noptions edns0\n"));
        file.close();

        // A file someone else rewrote while the tunnel was up is theirs: it stays.
        ASSERT_TRUE(dns.apply(QStringLiteral("lumenharbor0"), { { QStringLiteral("10.8.0.53") }, {} }, &problem));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("nameserver 192.0.2.99\n");
        file.close();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("nameserver 192.0.2.99\n"));
}

TEST(DNSConfiguratorTest, NoResolverMeansNothingChanges)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("resolv.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nameserver 192.0.2.1\n");
    file.close();
    DNSConfigurator dns(path);
    QString problem;
    EXPECT_FALSE(dns.apply(QStringLiteral("lumenharbor0"), { {}, { QStringLiteral("vpn.example") } }, &problem));
    EXPECT_FALSE(problem.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("nameserver 192.0.2.1\n"));
}

TEST(KillSwitchRulesTest, OnlyWellFormedValuesReachTheRules)
{
    KillSwitchRules rules;
    rules.tunnelInterface = QStringLiteral("tun0\"; flush ruleset");
    rules.endpoints = { { QStringLiteral("198.51.100.7"), 1194, QStringLiteral("udp") },
        { QStringLiteral("2001:db8::1"), 443, QStringLiteral("tcp") },
        { QStringLiteral("evil.example"), 1194, QStringLiteral("udp") },
        { QStringLiteral("198.51.100.8"), 1194, QStringLiteral("sctp") } };
    rules.allowedAddresses = QStringList { QStringLiteral("192.0.2.10"), QStringLiteral("; flush ruleset") };
    rules.apiPorts = { 443, 8443, 443 };
    const QString text = rules.ruleset(QStringLiteral("t"));
    // The servers for openvpn (root) alone, the API hosts on their TCP ports alone.
    EXPECT_TRUE(text.contains(QStringLiteral("ip daddr 198.51.100.7 udp dport 1194 meta skuid 0 accept")));
    EXPECT_TRUE(text.contains(QStringLiteral("ip6 daddr 2001:db8::1 tcp dport 443 meta skuid 0 accept")));
    EXPECT_TRUE(text.contains(QStringLiteral("ip daddr 192.0.2.10 tcp dport { 443, 8443 } accept")));
    // An invalid tunnel name opens nothing, forwarding included.
    EXPECT_TRUE(text.contains(QStringLiteral("type filter hook forward priority 0; policy drop;\n    }")));
    EXPECT_FALSE(text.contains(QStringLiteral("flush")));
    EXPECT_FALSE(text.contains(QStringLiteral("evil")));
    EXPECT_FALSE(text.contains(QStringLiteral("198.51.100.8")));
    EXPECT_TRUE(text.contains(QStringLiteral("policy drop")));

    // nftables itself accepts it (checked, not applied).
    if (::geteuid() == 0) {
        QProcess nft;
        nft.start(
            QStringLiteral("/usr/sbin/nft"), { QStringLiteral("--check"), QStringLiteral("-f"), QStringLiteral("-") });
        nft.write(text.toUtf8());
        nft.closeWriteChannel();
        ASSERT_TRUE(nft.waitForFinished(10000));
        EXPECT_EQ(nft.exitCode(), 0) << nft.readAllStandardError().toStdString();
    }
}
