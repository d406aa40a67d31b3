// A tunnel that is up, through what a laptop's network goes through: the link goes down and comes
// back, the carrier goes, the address changes, openvpn restarts by itself. The events are made in
// the lab's namespaces; the tunnel must come back by itself, long before openvpn's keep-alive (60 s
// at the lab's server) would have noticed anything.
#include "LabClient.h"
#include "LabDaemon.h"
#include "LabTest.h"
#include "PrivateSystemBus.h"
#include "TunnelLab.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>

namespace {

const QString ip = QStringLiteral("/usr/sbin/ip");
// Far below the keep-alive: a tunnel back within this was brought back by the daemon.
constexpr int RestoreTimeoutMs = 20000;

struct NetworkEvent {
    const char* name;
    // Takes the way to the server away (nothing when the event does not).
    std::function<void(const TunnelLab&)> lose;
    // Gives it back, or changes it.
    std::function<void(const TunnelLab&)> restore;
};

int inClient(const TunnelLab& lab, const QStringList& arguments)
{
    return lab.runInClient(QStringList { ip } + arguments);
}

int inServer(const TunnelLab& lab, const QStringList& arguments)
{
    return TunnelLab::runIn(lab.serverNamespace(), QStringList { ip } + arguments);
}

void setLink(const TunnelLab& lab, bool up)
{
    inClient(lab,
        { QStringLiteral("link"), QStringLiteral("set"), lab.clientInterface(),
            up ? QStringLiteral("up") : QStringLiteral("down") });
}

void setCarrier(const TunnelLab& lab, bool up)
{
    inServer(lab,
        { QStringLiteral("link"), QStringLiteral("set"), lab.serverInterface(),
            up ? QStringLiteral("up") : QStringLiteral("down") });
}

void moveClientAddress(const TunnelLab& lab)
{
    // A new lease: the old address goes (and the primary's removal takes any secondary along), the
    // new one comes.
    inClient(lab,
        { QStringLiteral("addr"), QStringLiteral("del"), TunnelLab::clientAddress + QStringLiteral("/24"),
            QStringLiteral("dev"), lab.clientInterface() });
    inClient(lab,
        { QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.199.0.3/24"), QStringLiteral("dev"),
            lab.clientInterface() });
}

const NetworkEvent events[] = {
    { "LinkDownAndUp", [](const TunnelLab& lab) { setLink(lab, false); },
        [](const TunnelLab& lab) { setLink(lab, true); } },
    { "CarrierLostAndBack", [](const TunnelLab& lab) { setCarrier(lab, false); },
        [](const TunnelLab& lab) { setCarrier(lab, true); } },
    { "AddressChanged", nullptr, moveClientAddress },
};

void PrintTo(const NetworkEvent& event, std::ostream* out)
{
    *out << event.name;
}

class NetworkChangeTest : public LabTest, public ::testing::WithParamInterface<NetworkEvent> {
protected:
    // A tunnel through the lab's server, up and carrying pings.
    void connectTunnel(LabDaemon& daemon, LabClient& client)
    {
        ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
        ASSERT_TRUE(client.waitUntilServed());
        client.connect(lab.clientConfiguration());
        ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
        ASSERT_TRUE(ping(TunnelLab::serverTunnelAddress));
    }

    bool tunnelAnswersWithin(int timeoutMs) const
    {
        return QTest::qWaitFor([this] { return ping(TunnelLab::serverTunnelAddress); }, timeoutMs);
    }
};

} // namespace

TEST_P(NetworkChangeTest, TunnelComesBackByItself)
{
    const NetworkEvent& event = GetParam();
    LabDaemon daemon(lab);
    LabClient client(suffix);
    connectTunnel(daemon, client);
    if (HasFatalFailure()) {
        return;
    }
    const qint64 openvpn = daemon.openvpnProcessId();
    client.events.clear();

    if (event.lose) {
        event.lose(lab);
        // Noticed at once, and openvpn waits for the network instead of trying in vain.
        ASSERT_TRUE(daemon.waitForOutput("The way to the server is gone")) << daemon.output().toStdString();
        ASSERT_TRUE(daemon.waitForOutput("holds until the network is back")) << daemon.output().toStdString();
        EXPECT_FALSE(ping(TunnelLab::serverTunnelAddress));
    }
    event.restore(lab);
    ASSERT_TRUE(daemon.waitForOutput("The way to the server is now")) << daemon.output().toStdString();
    EXPECT_TRUE(tunnelAnswersWithin(RestoreTimeoutMs)) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("is back on")) << daemon.output().toStdString();

    // The client heard that its tunnel was being restored, and that it is back.
    EXPECT_TRUE(client.waitForRestore()) << client.events.join(' ').toStdString();
    // The same openvpn, the same session for the client: no disconnect, no error, no new connect.
    EXPECT_EQ(daemon.openvpnProcessId(), openvpn);
    EXPECT_FALSE(client.events.contains(QStringLiteral("DISCONNECTED"))) << client.events.join(' ').toStdString();
    EXPECT_FALSE(client.events.contains(QStringLiteral("ERROR"))) << client.events.join(' ').toStdString();
    EXPECT_FALSE(client.events.contains(QStringLiteral("CONNECTED"))) << client.events.join(' ').toStdString();
    // The tunnel's resolvers stayed in place.
    EXPECT_TRUE(clientResolver().contains("nameserver " + TunnelLab::pushedDNSServer.toUtf8()));
    // And the daemon ends cleanly, the network watch with it.
    EXPECT_EQ(daemon.stop(), 0) << daemon.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Events, NetworkChangeTest, ::testing::ValuesIn(events),
    [](const ::testing::TestParamInfo<NetworkEvent>& info) { return std::string(info.param.name); });

class GatewayTest : public NetworkChangeTest { };

// The laptop's case: the server beyond the LAN's router, the tunnel redirecting the default gateway.
// When the link goes, the kernel drops the route to the server that openvpn added, and the DHCP
// client puts back only its own: the server's packets would go into the tunnel itself, and openvpn
// alone waits for its keep-alive to run out.
TEST_F(GatewayTest, TunnelThatRedirectsTheGatewayComesBackAfterTheLinkDid)
{
    QString problem;
    ASSERT_TRUE(lab.useGateway(&problem)) << problem.toStdString();
    LabDaemon daemon(lab);
    LabClient client(suffix);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    ASSERT_TRUE(client.waitUntilServed());
    client.connect(lab.clientConfiguration() + QStringLiteral("redirect-gateway def1\n"));
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    ASSERT_TRUE(ping(TunnelLab::serverTunnelAddress));
    client.events.clear();

    setLink(lab, false);
    ASSERT_TRUE(daemon.waitForOutput("holds until the network is back")) << daemon.output().toStdString();
    setLink(lab, true);
    ASSERT_TRUE(lab.addGatewayRoutes(&problem)) << problem.toStdString();
    EXPECT_TRUE(tunnelAnswersWithin(RestoreTimeoutMs)) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("is back on")) << daemon.output().toStdString();
    EXPECT_TRUE(client.waitForRestore()) << client.events.join(' ').toStdString();
    EXPECT_FALSE(client.events.contains(QStringLiteral("DISCONNECTED"))) << client.events.join(' ').toStdString();
}

class OpenVPNRestartTest : public NetworkChangeTest { };

TEST_F(OpenVPNRestartTest, RestartOpenVPNMadeByItselfIsReleasedFromItsHold)
{
    LabDaemon daemon(lab);
    LabClient client(suffix);
    connectTunnel(daemon, client);
    if (HasFatalFailure()) {
        return;
    }
    // What a keep-alive that ran out or a TLS error does: openvpn restarts in place, then holds.
    const qint64 openvpn = daemon.openvpnProcessId();
    ASSERT_GT(openvpn, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(openvpn), SIGUSR1), 0);
    ASSERT_TRUE(daemon.waitForOutput("is being restored")) << daemon.output().toStdString();
    EXPECT_TRUE(tunnelAnswersWithin(RestoreTimeoutMs)) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("is back on")) << daemon.output().toStdString();
    EXPECT_TRUE(client.waitForRestore()) << client.events.join(' ').toStdString();
    EXPECT_FALSE(client.events.contains(QStringLiteral("DISCONNECTED")));
}

class SleepTest : public NetworkChangeTest {
protected:
    void SetUp() override
    {
        NetworkChangeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const QString missing = PrivateSystemBus::unavailableReason();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString();
        }
        QString problem;
        ASSERT_TRUE(bus.start(&problem)) << problem.toStdString();
        // The daemons this test starts hear this bus, not the machine's.
        previousBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    }

    void TearDown() override { qputenv("DBUS_SYSTEM_BUS_ADDRESS", previousBus); }

    PrivateSystemBus bus;
    QByteArray previousBus;
};

TEST_F(SleepTest, TunnelComesBackAfterResumeAndTheLockIsLetGo)
{
    LabDaemon daemon(lab);
    LabClient client(suffix);
    connectTunnel(daemon, client);
    if (HasFatalFailure()) {
        return;
    }
    // While a tunnel is up the daemon holds a delay lock, so that it can act before the sleep.
    ASSERT_TRUE(bus.waitForLogind("inhibit 1 sleep delay")) << daemon.output().toStdString();
    const qint64 openvpn = daemon.openvpnProcessId();
    client.events.clear();

    bus.announceSleep(true);
    ASSERT_TRUE(bus.waitForLogind("released 1")) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("holds until the machine wakes up")) << daemon.output().toStdString();

    bus.announceSleep(false);
    EXPECT_TRUE(tunnelAnswersWithin(RestoreTimeoutMs)) << daemon.output().toStdString();
    ASSERT_TRUE(daemon.waitForOutput("is back on")) << daemon.output().toStdString();
    EXPECT_EQ(daemon.openvpnProcessId(), openvpn);
    EXPECT_TRUE(client.waitForRestore()) << client.events.join(' ').toStdString();
    EXPECT_FALSE(client.events.contains(QStringLiteral("DISCONNECTED")));
    // Taken again for the next sleep, and let go with the tunnel.
    ASSERT_TRUE(bus.waitForLogind("inhibit 2 sleep delay")) << bus.logindOutput().toStdString();
    client.connection.sendDisconnect();
    ASSERT_TRUE(client.disconnected.wait(15000));
    EXPECT_TRUE(bus.waitForLogind("released 2")) << bus.logindOutput().toStdString();
    EXPECT_EQ(daemon.stop(), 0) << daemon.output().toStdString();
}

TEST_F(SleepTest, WithoutATunnelNothingIsHeldOrDone)
{
    LabDaemon daemon(lab);
    ASSERT_TRUE(daemon.waitForStart()) << daemon.output().toStdString();
    LabClient client(suffix);
    ASSERT_TRUE(client.waitUntilServed());
    bus.announceSleep(true);
    ASSERT_TRUE(bus.waitForLogind("sleep"));
    bus.announceSleep(false);
    ASSERT_TRUE(bus.waitForLogind("wake"));
    // A tunnel afterwards still works: the bus was heard, the announcements were ignored.
    client.connect(lab.clientConfiguration());
    ASSERT_TRUE(client.connected.wait(20000)) << daemon.output().toStdString();
    ASSERT_TRUE(bus.waitForLogind("inhibit 1 sleep delay")) << daemon.output().toStdString();
    EXPECT_FALSE(bus.logindOutput().contains("released")) << bus.logindOutput().toStdString();
    EXPECT_FALSE(daemon.output().contains("The machine is going to sleep")) << daemon.output().toStdString();
}
