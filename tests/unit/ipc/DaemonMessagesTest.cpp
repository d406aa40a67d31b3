// What each message of the daemon protocol means to the other end, and what the daemon logs of it.
#include "DaemonProtocolFixture.h"
#include "LogCapture.h"
#include "ScriptedDaemon.h"
#include "SignalWait.h"
#include "TestPaths.h"
#include "TextRecorder.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Sets an environment variable for the lifetime of the object.
class EnvironmentOverride {
public:
    // Sets the variable for the object's lifetime. The destructor unsets it whatever it held
    // before. The name is kept as a raw pointer, so it must outlive the object, as the string
    // literals passed here do.
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name)
    {
        qputenv(name, value);
    }
    ~EnvironmentOverride() { qunsetenv(m_name); }

private:
    const char* m_name;
};

class DaemonMessagesTest : public DaemonProtocolFixture { };

} // namespace

// Right after construction the connection has no socket child and reports not connected. The
// connection is made only once the event loop runs, inside waitConnected.
TEST_F(DaemonMessagesTest, ConstructionLeavesTheSocketToTheEventLoop)
{
    auto daemon = startDaemon();
    auto client = startClient();
    EXPECT_EQ(client->findChild<QLocalSocket*>(), nullptr);
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(waitConnected(*client));
}

TEST_F(DaemonMessagesTest, ReadyWithOwnVersionConnectsOnce)
{
    auto daemon = startDaemon();
    // Counts on the daemon side how many times a client became connected.
    QSignalSpy clientConnected(daemon.get(), &DaemonEndpoint::clientConnected);
    auto client = startClient();
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    TextRecorder recorder(*client);

    ASSERT_TRUE(waitConnected(*client));
    EXPECT_EQ(clientConnected.count(), 1);
    ASSERT_EQ(connectedChanged.count(), 1);
    EXPECT_TRUE(connectedChanged.at(0).at(0).toBool());
    // The two state texts come in this order, and the version shown is the daemon's own.
    EXPECT_EQ(recorder.texts(),
        QStringList(
            { QStringLiteral("state: Connected to the daemon"), QStringLiteral("state: Protocol version 2.21.0") }));
    // The connected property gives the same answer as isConnected().
    EXPECT_EQ(client->property("connected").toBool(), true);
}

TEST_F(DaemonMessagesTest, ConnectCarriesTheDescriptionButNoCredentialReachesTheLog)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy connectReceived(daemon.get(), &DaemonEndpoint::connectReceived);
    // The capture starts after the handshake, so only the connect command's lines are checked.
    const LogCapture capture;

    client->sendConnect(sampleConfiguration());
    ASSERT_TRUE(connectReceived.wait(5000));
    // The daemon receives the uid, name, configuration text, user name and password in full, in
    // this order.
    EXPECT_EQ(connectReceived.at(0),
        QVariantList(
            { QStringLiteral("uid-1"), QStringLiteral("Harbor One"), QStringLiteral("client\nremote 192.0.2.10 1194\n"),
                QStringLiteral("alice"), QStringLiteral("s3cret-pass") }));

    const QString log = capture.text();
    EXPECT_TRUE(log.contains(QStringLiteral("[CLIENT] Send VPN_CONNECT"))) << log.toStdString();
    // The daemon's log names only the uid and elides the rest of the arguments, so neither
    // credential appears in it.
    EXPECT_TRUE(log.contains(QStringLiteral("[DAEMON] VPN_CONNECT('uid-1', ...) received"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret-pass")));
    EXPECT_FALSE(log.contains(QStringLiteral("alice")));
}

TEST_F(DaemonMessagesTest, KillSwitchCommandListsBothProcessesDaemonFirst)
{
    const EnvironmentOverride account("LUMENHARBOR_ACCOUNT_API", "https://account.example.test/v1");
    // The two API variables supply the addresses the kill switch must keep reachable.
    const EnvironmentOverride platform("LUMENHARBOR_PLATFORM_API", "https://platform.example.test");
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy enable(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived);

    client->sendEnableVPNKillSwitch();
    ASSERT_TRUE(enable.wait(5000));

    // The arguments are the process id list at index 0, the domain list at index 1 and the
    // client's uid at index 2.
    const auto processIDs = enable.at(0).at(0).value<QList<quint64>>();
    const quint64 ownPid = static_cast<quint64>(QCoreApplication::applicationPid());
    // Client and daemon are this one process here.
    EXPECT_EQ(processIDs, QList<quint64>({ ownPid, ownPid }));
    // The client's user as the kernel reported it, whatever the message could have claimed.
    EXPECT_EQ(enable.at(0).at(2).value<quint32>(), static_cast<quint32>(::geteuid()));
    QStringList domains = enable.at(0).at(1).value<QList<QString>>();
    // Sorted before comparing, so the comparison does not depend on the order in which the two
    // hosts are listed. The daemon is expected to receive only the hosts, without scheme or path.
    domains.sort();
    EXPECT_EQ(
        domains, QStringList({ QStringLiteral("account.example.test"), QStringLiteral("platform.example.test") }));
}

// Which daemon signal a command must raise; every row is followed by VPN_LOGOUT as a marker that
// the daemon has read everything before it.
struct CommandCase {
    const char* name;
    std::function<void(DaemonConnection&)> send;
    // The expected signal is named by its key in the spy map below.
    const char* expectedSignal; // nullptr: no signal at all
};

class DaemonCommandTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(DaemonCommandTest, RaisesExactlyItsSignal)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));

    // One spy per daemon signal, keyed by the names used in expectedSignal, so every other signal
    // can be checked to stay silent.
    const std::map<std::string, std::shared_ptr<QSignalSpy>> spies = {
        { "connect", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::connectReceived) },
        { "disconnect", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::disconnectReceived) },
        { "logout", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::logoutReceived) },
        { "enable", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived) },
        { "disable", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::disableVPNKillSwitchReceived) },
        { "unknown", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::unknownReceived) },
    };
    GetParam().send(*client);
    // The daemon handles commands in order, so once the marker logout has arrived the command
    // before it has been handled.
    client->sendLogout();
    const std::string expected = GetParam().expectedSignal ? GetParam().expectedSignal : "";
    // In the Logout row the command itself is a logout, so two logouts must arrive before
    // counting.
    const int logouts = expected == "logout" ? 2 : 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies.at("logout")->count() >= logouts; }, 5000));
    for (const auto& [name, spy] : spies) {
        const int marker = name == "logout" ? 1 : 0;
        // Every signal other than the expected one must be zero, and the logout spy additionally
        // carries the one marker.
        EXPECT_EQ(spy->count(), marker + (name == expected ? 1 : 0)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, DaemonCommandTest,
    ::testing::Values(
        CommandCase { "Connect", [](DaemonConnection& c) { c.sendConnect(sampleConfiguration()); }, "connect" },
        CommandCase { "Disconnect", [](DaemonConnection& c) { c.sendDisconnect(); }, "disconnect" },
        CommandCase { "Login", [](DaemonConnection& c) { c.sendLogin(); }, nullptr },
        CommandCase { "Logout", [](DaemonConnection& c) { c.sendLogout(); }, "logout" },
        CommandCase { "EnableKillSwitch", [](DaemonConnection& c) { c.sendEnableVPNKillSwitch(); }, "enable" },
        CommandCase { "DisableKillSwitch", [](DaemonConnection& c) { c.sendDisableVPNKillSwitch(); }, "disable" }),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A daemon send operation and what the VPN layer must see of it.
struct NotificationCase {
    const char* name;
    std::function<void(DaemonEndpoint&)> send;
    // A factory rather than a spy, because the spy needs the client object, which exists only
    // after startClient().
    std::function<std::unique_ptr<QSignalSpy>(DaemonConnection*)> spy;
    QVariantList arguments;
};

class DaemonNotificationTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<NotificationCase> { };

TEST_P(DaemonNotificationTest, ReachesTheConnectionWithItsValues)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    // The spy is made after the handshake so the connection's own start-up emissions are not
    // counted.
    const std::unique_ptr<QSignalSpy> spy = GetParam().spy(client.get());

    GetParam().send(*daemon);
    ASSERT_TRUE(spy->wait(5000));
    EXPECT_EQ(spy->count(), 1);
    // The signal must fire exactly once, with exactly the listed arguments.
    EXPECT_EQ(spy->at(0), GetParam().arguments);
}

// Turns a DaemonConnection signal pointer into a spy factory. The template accepts any signal's
// member-pointer type.
template <typename Signal> std::function<std::unique_ptr<QSignalSpy>(DaemonConnection*)> spyOn(Signal signal)
{
    return [signal](DaemonConnection* connection) { return std::make_unique<QSignalSpy>(connection, signal); };
}

// Only Information passes the uid on. The other signals drop it. The Statistics value of
// 5000000000 does not fit in 32 bits, so the row checks that byte counts travel as 64-bit numbers.
INSTANTIATE_TEST_SUITE_P(Notifications, DaemonNotificationTest,
    ::testing::Values(
        NotificationCase { "Connecting", [](DaemonEndpoint& d) { d.sendVPNConnecting(QStringLiteral("u1")); },
            spyOn(&DaemonConnection::vpnConnecting), {} },
        NotificationCase { "Connected", [](DaemonEndpoint& d) { d.sendVPNConnected(QStringLiteral("u1")); },
            spyOn(&DaemonConnection::vpnConnected), {} },
        NotificationCase { "Disconnecting", [](DaemonEndpoint& d) { d.sendVPNDisconnecting(QStringLiteral("u1")); },
            spyOn(&DaemonConnection::vpnDisconnecting), {} },
        NotificationCase { "Disconnected", [](DaemonEndpoint& d) { d.sendVPNDisconnected(QStringLiteral("u1")); },
            spyOn(&DaemonConnection::vpnDisconnected), {} },
        NotificationCase { "Message",
            [](DaemonEndpoint& d) { d.sendVPNMessage(QStringLiteral("u1"), QStringLiteral("Route added")); },
            spyOn(&DaemonConnection::vpnMessage), { QStringLiteral("Route added") } },
        NotificationCase { "AuthError",
            [](DaemonEndpoint& d) { d.sendVPNError(QStringLiteral("u1"), QStringLiteral("AUTH_FAILED"), true); },
            spyOn(&DaemonConnection::vpnError), { QStringLiteral("AUTH_FAILED"), true } },
        NotificationCase { "Statistics",
            [](DaemonEndpoint& d) { d.sendVPNStatistics(QStringLiteral("u1"), 5000000000ULL, 7); },
            spyOn(&DaemonConnection::vpnStatistics), { qulonglong(5000000000ULL), qulonglong(7) } },
        NotificationCase { "Information",
            [](DaemonEndpoint& d) { d.sendVPNInformation(QStringLiteral("u1"), QStringLiteral("192.0.2.10")); },
            spyOn(&DaemonConnection::vpnInformation), { QStringLiteral("u1"), QStringLiteral("192.0.2.10") } },
        NotificationCase { "Reconnecting", [](DaemonEndpoint& d) { d.sendVPNReconnecting(QStringLiteral("u1")); },
            spyOn(&DaemonConnection::vpnReconnecting), {} },
        NotificationCase { "Reconnected", [](DaemonEndpoint& d) { d.sendVPNReconnected(QStringLiteral("u1")); },
            spyOn(&DaemonConnection::vpnReconnected), {} }),
    [](const ::testing::TestParamInfo<NotificationCase>& info) { return std::string(info.param.name); });

// Each value differs from the accepted version only slightly: another patch level, a missing
// component, a trailing space, a prefix, or nothing. Only an exact match connects.
class OtherVersionTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<const char*> { };

TEST_P(OtherVersionTest, GivesTwoStatesThenTheErrorAndPassesNothing)
{
    // A scripted daemon sends whatever messages the case chooses, so a wrong version or a
    // malformed notification can be produced.
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    QSignalSpy vpnConnected(client.get(), &DaemonConnection::vpnConnected);
    QSignalSpy vpnMessage(client.get(), &DaemonConnection::vpnMessage);
    TextRecorder recorder(*client);
    ASSERT_TRUE(daemon.waitForClient());

    const QString version = QString::fromUtf8(GetParam());
    // Ready carrying a version other than the client's own.
    daemon.sendNotification(DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, version } });
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.texts(),
        QStringList({ QStringLiteral("state: Connected to the daemon"),
            QStringLiteral("state: Protocol version %1").arg(version),
            QStringLiteral("error: Unsupported the protocol version") }));
    // The first two texts are the same as for a good daemon, and then the error follows and the
    // connection stays not connected.
    EXPECT_FALSE(client->isConnected());

    // The endpoint still reads notifications, but none of them passes.
    QSignalSpy endpointMessage(endpointOf(*client), &ClientEndpoint::vpnMessageReceived);
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNConnected, { { DaemonEndpoint::notificationVPNUidKey, "u1" } });
    // The message is sent last, so when the endpoint reports it the VPN_CONNECTED before it has
    // also been read and dropped.
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNMessage, { { DaemonEndpoint::notificationMessageKey, "m" } });
    ASSERT_TRUE(endpointMessage.wait(5000));
    EXPECT_EQ(vpnConnected.count(), 0);
    EXPECT_EQ(vpnMessage.count(), 0);
    // The rejected ready never turned into connectedChanged, and neither notification was passed
    // on.
    EXPECT_EQ(connectedChanged.count(), 0);

    recorder.clear();
    client->sendDisconnect();
    // A command after the rejection goes nowhere and reports only the cannot-connect error.
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + cannotConnect }));
}

INSTANTIATE_TEST_SUITE_P(Versions, OtherVersionTest, ::testing::Values("2.21.1", "2.21", "2.21.0 ", "v2.21.0", ""));

TEST_F(DaemonMessagesTest, NotificationsBeforeReadyPassNothingAndTwoReadiesConnectOnce)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    QSignalSpy vpnConnected(client.get(), &DaemonConnection::vpnConnected);
    ASSERT_TRUE(daemon.waitForClient());

    QSignalSpy endpointConnected(endpointOf(*client), &ClientEndpoint::vpnConnectedReceived);
    // Sent before any ready: the endpoint reads it, but the connection passes nothing on.
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNConnected, { { DaemonEndpoint::notificationVPNUidKey, "u1" } });
    ASSERT_TRUE(endpointConnected.wait(5000));
    EXPECT_EQ(vpnConnected.count(), 0);

    const QVariantMap ready { { DaemonEndpoint::notificationVersionKey, QStringLiteral("2.21.0") } };
    daemon.sendNotification(DaemonEndpoint::notificationReady, ready);
    // The second, duplicate ready must not connect again or raise connectedChanged a second time.
    daemon.sendNotification(DaemonEndpoint::notificationReady, ready);
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNConnected, { { DaemonEndpoint::notificationVPNUidKey, "u1" } });
    // After ready the same notification does pass, once.
    ASSERT_TRUE(vpnConnected.wait(5000));
    EXPECT_EQ(connectedChanged.count(), 1);
    EXPECT_EQ(vpnConnected.count(), 1);
}

// Values that a notification may lack or get wrong, and what the VPN layer sees.
struct LooseNotificationCase {
    const char* name;
    QVariantMap message;
    QVariantList arguments;
};

class LooseNotificationTest : public DaemonProtocolFixture,
                              public ::testing::WithParamInterface<LooseNotificationCase> { };

TEST_P(LooseNotificationTest, PassesDefaults)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    ASSERT_TRUE(daemon.waitForClient());
    daemon.sendNotification(
        DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, "2.21.0" } });
    ASSERT_TRUE(waitConnected(*client));

    QSignalSpy error(client.get(), &DaemonConnection::vpnError);
    QSignalSpy statistics(client.get(), &DaemonConnection::vpnStatistics);
    // The message is sent raw, so keys can be left out or given values no real daemon would send.
    daemon.send(GetParam().message);
    ASSERT_TRUE(SignalWait::any({ &error, &statistics }, 5000));
    // Each row expects exactly one of the two signals, so whichever spy is not empty is the one
    // compared.
    const QSignalSpy& spy = error.isEmpty() ? statistics : error;
    EXPECT_EQ(spy.at(0), GetParam().arguments);
}

// A missing auth flag reads as false, and missing deltas read as 0. A negative number and a double
// too large for 64 bits also read as 0 rather than wrapping or saturating.
INSTANTIATE_TEST_SUITE_P(Values, LooseNotificationTest,
    ::testing::Values(LooseNotificationCase { "ErrorWithoutAuthFlag",
                          { { "notification", "VPN_ERROR" }, { "error", "e" } }, { QStringLiteral("e"), false } },
        LooseNotificationCase {
            "StatisticsWithoutDeltas", { { "notification", "VPN_STATISTICS" } }, { qulonglong(0), qulonglong(0) } },
        LooseNotificationCase { "NegativeAndHugeDeltas",
            { { "notification", "VPN_STATISTICS" }, { "recv_delta", -5 }, { "sent_delta", 1e30 } },
            { qulonglong(0), qulonglong(0) } }),
    [](const ::testing::TestParamInfo<LooseNotificationCase>& info) { return std::string(info.param.name); });

TEST_F(DaemonMessagesTest, UnknownNotificationIsReportedAndChangesNothing)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    ASSERT_TRUE(daemon.waitForClient());
    daemon.sendNotification(
        DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, "2.21.0" } });
    ASSERT_TRUE(waitConnected(*client));

    QSignalSpy unknown(endpointOf(*client), &ClientEndpoint::unknownReceived);
    // An unknown notification name with an extra key.
    daemon.send({ { QStringLiteral("notification"), QStringLiteral("VPN_PAUSED") }, { QStringLiteral("x"), 1 } });
    ASSERT_TRUE(unknown.wait(5000));
    EXPECT_EQ(unknown.at(0).at(0).toString(), QStringLiteral("VPN_PAUSED"));
    // The unknown signal carries the name and the whole message, extra key included.
    EXPECT_EQ(unknown.at(0).at(1).toMap().value(QStringLiteral("x")).toInt(), 1);
    // An unknown notification does not break the connection.
    EXPECT_TRUE(client->isConnected());
}

// The two notifications of a tunnel being restored are read as themselves, never as unknown, and
// both ends log them with the uid.
struct UidNotificationCase {
    const char* name;
    std::function<void(DaemonEndpoint&)> send;
    QString type;
};

class UidNotificationTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<UidNotificationCase> { };

TEST_P(UidNotificationTest, IsReadAsItsOwnNotificationAndLoggedWithTheUid)
{
    auto daemon = startDaemon();
    // The endpoint is used directly, without a DaemonConnection, so no version check sits between
    // it and the daemon. It is given this process's effective user.
    ClientEndpoint client(TestPaths::daemonSocketPlace(suffix), ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    // The daemon's ready is awaited before anything is sent.
    ASSERT_TRUE(ready.wait(5000));
    QSignalSpy message(&client, &ClientEndpoint::vpnMessageReceived);
    QSignalSpy unknown(&client, &ClientEndpoint::unknownReceived);
    const LogCapture capture;

    GetParam().send(*daemon);
    // A message after it marks that the client has read it.
    daemon->sendVPNMessage(QStringLiteral("u1"), QStringLiteral("marker"));
    ASSERT_TRUE(message.wait(5000));
    EXPECT_EQ(unknown.count(), 0);
    // Exactly one line on each side: the daemon's send line and the client's receive line with the
    // uid in quotes.
    EXPECT_EQ(capture.linesContaining(QStringLiteral("[DAEMON] Send ") + GetParam().type).size(), 1)
        << capture.text().toStdString();
    EXPECT_EQ(capture.linesContaining(QStringLiteral("[CLIENT] %1('u1') received").arg(GetParam().type)).size(), 1)
        << capture.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Notifications, UidNotificationTest,
    ::testing::Values(
        UidNotificationCase { "Reconnecting", [](DaemonEndpoint& d) { d.sendVPNReconnecting(QStringLiteral("u1")); },
            QStringLiteral("VPN_RECONNECTING") },
        UidNotificationCase { "Reconnected", [](DaemonEndpoint& d) { d.sendVPNReconnected(QStringLiteral("u1")); },
            QStringLiteral("VPN_RECONNECTED") }),
    [](const ::testing::TestParamInfo<UidNotificationCase>& info) { return std::string(info.param.name); });

// A notification of a later daemon that this client does not know passes nothing on: the
// connection stays as it is and no VPN signal leaves it.
TEST_F(DaemonMessagesTest, UnknownNotificationPassesNothingToTheVPNLayer)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    ASSERT_TRUE(daemon.waitForClient());
    daemon.sendNotification(
        DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, "2.21.0" } });
    ASSERT_TRUE(waitConnected(*client));
    // Every connection signal other than vpnMessage is watched, because vpnMessage serves as the
    // marker here.
    const std::vector<std::shared_ptr<QSignalSpy>> vpnSignals = {
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::connectedChanged),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnConnecting),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnConnected),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnDisconnecting),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnDisconnected),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnReconnecting),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnReconnected),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnError),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnStatistics),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::vpnInformation),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::applicationState),
        std::make_shared<QSignalSpy>(client.get(), &DaemonConnection::applicationError),
    };
    QSignalSpy message(client.get(), &DaemonConnection::vpnMessage);
    const LogCapture capture;

    // A notification name this client does not handle, carrying a uid as a real VPN notification
    // would.
    daemon.send({ { QStringLiteral("notification"), QStringLiteral("VPN_HIBERNATING") },
        { QStringLiteral("uid"), QStringLiteral("u1") } });
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNMessage, { { DaemonEndpoint::notificationMessageKey, "m" } });
    // The marker is handled after the unknown notification, so the checks below see its full
    // effect.
    ASSERT_TRUE(message.wait(5000));
    for (const auto& spy : vpnSignals) {
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
    }
    EXPECT_TRUE(client->isConnected());
    // The client logs the unknown name on exactly one line.
    EXPECT_EQ(capture.linesContaining(QStringLiteral("Unknown notification VPN_HIBERNATING received")).size(), 1)
        << capture.text().toStdString();
}

TEST_F(DaemonMessagesTest, DaemonGoingAwayGivesTwoErrorsAndAnAttemptEveryFiveSeconds)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    TextRecorder recorder(*client);

    // Destroying the daemon closes the socket under the connected client.
    daemon.reset();
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.texts(),
        QStringList({ QStringLiteral("error: ") + cannotConnect, QStringLiteral("error: ") + closedConnection }));
    ASSERT_EQ(connectedChanged.count(), 1);
    EXPECT_FALSE(connectedChanged.at(0).at(0).toBool());

    // Reconnection uses a single-shot timer of five seconds that is armed as soon as the daemon
    // goes away.
    QTimer* timer = reconnectTimer(*client);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);

    // Still away: the attempt fails and the next one is five seconds later again.
    recorder.clear();
    timer->stop();
    // The timer is stopped and its timeout invoked by hand, so the attempt happens now instead of
    // five seconds later, and the real timer cannot fire a second attempt.
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + cannotConnect }));
    // A failed attempt arms the timer again with the same five-second interval.
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);

    // Back again: the next attempt connects.
    daemon = startDaemon();
    // With a daemon listening again, the next forced attempt connects.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(waitConnected(*client));
}

// Raw command messages as a client might send them, and the daemon signal they must raise.
struct RawCommandCase {
    const char* name;
    QVariantMap command;
    const char* expectedSignal; // "connect", "enable", "unknown", "error" (VPN_ERROR back), or nullptr
    // Compared against the expected signal's arguments only for "connect" and "error". The other
    // kinds are checked field by field in the code below.
    QVariantList arguments; // of the expected signal
};

class DaemonRawCommandTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<RawCommandCase> { };

TEST_P(DaemonRawCommandTest, IsHandledAsDescribed)
{
    auto daemon = startDaemon();
    // The endpoint is used directly so that hand-built command maps reach the daemon unchanged.
    ClientEndpoint client(TestPaths::daemonSocketPlace(suffix), ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));

    const std::map<std::string, std::shared_ptr<QSignalSpy>> spies = {
        { "connect", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::connectReceived) },
        { "enable", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived) },
        { "unknown", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::unknownReceived) },
        { "error", std::make_shared<QSignalSpy>(&client, &ClientEndpoint::vpnErrorReceived) },
        { "logout", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::logoutReceived) },
    };
    // The command is sent as given, with no checking or filling in on the client side.
    client.sendCommand(GetParam().command);
    // Logout as a marker; an error answer goes out before the daemon reads the marker.
    client.sendLogout();
    QSignalSpy& logout = *spies.at("logout");
    ASSERT_TRUE(logout.wait(5000));
    const std::string expected = GetParam().expectedSignal ? GetParam().expectedSignal : "";
    if (expected == "error") {
        // The error may already have arrived while waiting for logout, and wait() sees only new
        // emissions, so the spy is checked for existing entries first.
        ASSERT_TRUE(!spies.at("error")->isEmpty() || spies.at("error")->wait(5000));
    }
    for (const auto& [name, spy] : spies) {
        if (name != "logout") {
            // Every spy except the logout marker is checked: once for the expected signal and zero
            // for the rest.
            EXPECT_EQ(spy->count(), name == expected ? 1 : 0) << name;
        }
    }
    if (expected == "connect" || expected == "error") {
        EXPECT_EQ(spies.at(expected)->at(0), GetParam().arguments);
    } else if (expected == "enable") {
        // The daemon's own process first, then the client's (both are this test process).
        const quint64 ownPid = static_cast<quint64>(QCoreApplication::applicationPid());
        // Both process ids are this process's id.
        EXPECT_EQ(spies.at(expected)->at(0).at(0).value<QList<quint64>>(), QList<quint64>({ ownPid, ownPid }));
        ASSERT_TRUE(spies.at(expected)->at(0).at(1).canConvert<QList<QString>>());
        // The domain list reaches the signal as the client sent it, as a string list.
        EXPECT_EQ(spies.at(expected)->at(0).at(1).value<QList<QString>>(),
            GetParam().command.value(QStringLiteral("domainsList")).toStringList());
    } else if (expected == "unknown") {
        EXPECT_EQ(
            spies.at(expected)->at(0).at(0).toString(), GetParam().command.value(QStringLiteral("command")).toString());
        // The unknown signal carries the command name and the whole command map. With no command
        // key the name comes out empty.
        EXPECT_EQ(spies.at(expected)->at(0).at(1).toMap(), GetParam().command);
    }
}

// A missing configuration or an empty uid answers the client with VPN_ERROR "Configuration is
// invalid" and auth false. Missing credentials arrive as empty strings. The kill switch needs a
// clientProcessID equal to the connection's peer process, so a missing id or pid 1 raises nothing.
INSTANTIATE_TEST_SUITE_P(Commands, DaemonRawCommandTest,
    ::testing::Values(RawCommandCase { "ConnectWithoutConfiguration", { { "command", "VPN_CONNECT" } }, "error",
                          { QStringLiteral("Configuration is invalid"), false } },
        RawCommandCase { "ConnectWithEmptyUid",
            { { "command", "VPN_CONNECT" },
                { "configuration", QVariantMap { { "uid", "" }, { "name", "n" }, { "configuration", "c" } } } },
            "error", { QStringLiteral("Configuration is invalid"), false } },
        RawCommandCase { "ConnectWithoutCredentials",
            { { "command", "VPN_CONNECT" },
                { "configuration", QVariantMap { { "uid", "u" }, { "name", "n" }, { "configuration", "c" } } } },
            "connect", { QStringLiteral("u"), QStringLiteral("n"), QStringLiteral("c"), QString(), QString() } },
        RawCommandCase { "LoginDoesNothing", { { "command", "VPN_LOGIN" } }, nullptr, {} },
        // The client's process id must be the one the kernel reports for the connection.
        RawCommandCase { "KillSwitchForTheClientItself",
            { { "command", "VPN_ENABLE_KILL_SWITCH" }, { "clientProcessID", QCoreApplication::applicationPid() },
                { "domainsList", QStringList { "api.example.test" } } },
            "enable", {} },
        RawCommandCase { "KillSwitchWithoutClientPid", { { "command", "VPN_ENABLE_KILL_SWITCH" } }, nullptr, {} },
        RawCommandCase { "KillSwitchForAnotherProcess",
            { { "command", "VPN_ENABLE_KILL_SWITCH" }, { "clientProcessID", 1 } }, nullptr, {} },
        RawCommandCase { "UnknownCommand", { { "command", "VPN_PAUSE" }, { "x", 1 } }, "unknown", {} },
        RawCommandCase { "NoCommandKey", { { "x", 1 } }, "unknown", {} }),
    [](const ::testing::TestParamInfo<RawCommandCase>& info) { return std::string(info.param.name); });

struct LongPeerTextCase {
    const char* name;
    // The command is built so that one text field is 300000 characters long.
    QVariantMap command;
    // The start of the text the log shows.
    QString logged;
};

class DaemonLogLineTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<LongPeerTextCase> { };

// A client's text is cut in the log: one command cannot add hundreds of kilobytes to root's log.
TEST_P(DaemonLogLineTest, CutsTheClientsTextAfterTwoHundredCharacters)
{
    auto daemon = startDaemon();
    ClientEndpoint client(TestPaths::daemonSocketPlace(suffix), ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));
    QSignalSpy logout(daemon.get(), &DaemonEndpoint::logoutReceived);
    const LogCapture capture;

    client.sendCommand(GetParam().command);
    client.sendLogout();
    ASSERT_TRUE(logout.wait(5000));
    // The expected line is the prefix, whose last character is the first of the long text, then
    // 199 more copies, so 200 characters are kept, then an ellipsis and the count of the rest. For
    // 300000 characters that is 300000 − 200 = 299800.
    const QString expected
        = GetParam().logged + QString(199, GetParam().logged.back()) + QStringLiteral("\u2026 (299800 more)");
    EXPECT_EQ(capture.linesContaining(expected).size(), 1) << capture.text().left(2000).toStdString();
    // No captured line may reach 400 characters, so the long text is cut everywhere it is logged,
    // not just on the matched line.
    for (const QString& line : capture.lines()) {
        EXPECT_LT(line.size(), 400) << line.left(400).toStdString();
    }
}

// Each row puts the long text in a different field: the connect uid, a kill-switch host, or the
// unknown command's name.
INSTANTIATE_TEST_SUITE_P(Commands, DaemonLogLineTest,
    ::testing::Values(LongPeerTextCase { "ConnectUid",
                          { { "command", "VPN_CONNECT" },
                              { "configuration",
                                  QVariantMap { { "uid", QString(300000, QLatin1Char('u')) }, { "name", "n" },
                                      { "configuration", "c" } } } },
                          QStringLiteral("VPN_CONNECT('u") },
        LongPeerTextCase { "KillSwitchHosts",
            { { "command", "VPN_ENABLE_KILL_SWITCH" }, { "clientProcessID", QCoreApplication::applicationPid() },
                { "domainsList", QStringList { QString(300000, QLatin1Char('d')) } } },
            QStringLiteral(", d") },
        LongPeerTextCase {
            "UnknownCommandName", { { "command", QString(300000, QLatin1Char('X')) } }, QStringLiteral("command X") }),
    [](const ::testing::TestParamInfo<LongPeerTextCase>& info) { return std::string(info.param.name); });

TEST_F(DaemonMessagesTest, KillSwitchForAnotherProcessIsRefusedAndLoggedOnOneLine)
{
    auto daemon = startDaemon();
    ClientEndpoint client(TestPaths::daemonSocketPlace(suffix), ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));
    QSignalSpy enable(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived);
    QSignalSpy logout(daemon.get(), &DaemonEndpoint::logoutReceived);
    const LogCapture capture;

    // Pid 1 is not this client, so the command is refused. The domain holds a newline followed by
    // text laid out like a log line.
    client.sendCommand({ { QStringLiteral("command"), QStringLiteral("VPN_ENABLE_KILL_SWITCH") },
        { QStringLiteral("clientProcessID"), 1 },
        { QStringLiteral("domainsList"), QStringList { QStringLiteral("a.test\n00:00:00 [DAEMON] forged") } } });
    client.sendLogout();
    ASSERT_TRUE(logout.wait(5000));
    // A refused command raises no enable signal.
    EXPECT_EQ(enable.count(), 0);

    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_EQ(
        capture
            .linesContaining(
                QStringLiteral("VPN_ENABLE_KILL_SWITCH refused: the client names process 1 but is process ") + pid)
            .size(),
        1)
        << capture.text().toStdString();
    // The peer's text stays inside its own line.
    EXPECT_EQ(capture.linesContaining(QStringLiteral("a.test\\n00:00:00 [DAEMON] forged) received")).size(), 1);
    for (const QString& line : capture.lines()) {
        // No captured line starts with the text that followed the newline.
        EXPECT_FALSE(line.startsWith(QStringLiteral("00:00:00"))) << line.toStdString();
    }
}

// The local network's key on the kill-switch commands, as a newer or an older client sends them:
// the choice comes first, then the command's own signal; only a boolean true allows it.
struct LocalNetworkCase {
    const char* name;
    QVariantMap command;
    bool allowed;
    const char* commandSignal; // "enable" or "disable"
};

class DaemonLocalNetworkTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<LocalNetworkCase> { };

TEST_P(DaemonLocalNetworkTest, ComesBeforeTheKillSwitchCommand)
{
    auto daemon = startDaemon();
    ClientEndpoint client(TestPaths::daemonSocketPlace(suffix), ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));
    // Direct connections on the daemon record which signal came first and which choice was given.
    QStringList order;
    QList<bool> choices;
    QObject::connect(daemon.get(), &DaemonEndpoint::localNetworkAccessReceived, daemon.get(), [&](bool allowed) {
        order << QStringLiteral("local network");
        choices << allowed;
    });
    QObject::connect(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived, daemon.get(),
        [&] { order << QStringLiteral("enable"); });
    QObject::connect(daemon.get(), &DaemonEndpoint::disableVPNKillSwitchReceived, daemon.get(),
        [&] { order << QStringLiteral("disable"); });
    QSignalSpy unknown(daemon.get(), &DaemonEndpoint::unknownReceived);

    QVariantMap command = GetParam().command;
    if (command.value(QStringLiteral("command")) == QLatin1String("VPN_ENABLE_KILL_SWITCH")) {
        // The enable command is accepted only with this process's id as the client. Disable needs
        // none, so only enable gets the id added.
        command.insert(QStringLiteral("clientProcessID"), QCoreApplication::applicationPid());
    }
    client.sendCommand(command);
    // Waits until both the choice and the command's own signal have been recorded.
    ASSERT_TRUE(QTest::qWaitFor([&order] { return order.size() == 2; }, 5000)) << order.join(',').toStdString();
    EXPECT_EQ(order, QStringList({ QStringLiteral("local network"), QString::fromLatin1(GetParam().commandSignal) }));
    // Exactly one choice is made per command.
    EXPECT_EQ(choices, QList<bool>({ GetParam().allowed }));
    // The allowLocalNetwork key does not make the command unknown to the daemon.
    EXPECT_TRUE(unknown.isEmpty());
}

// Only a boolean true allows the local network. The text "true" and the number 1 count as not
// allowing, and so does a missing key.
INSTANTIATE_TEST_SUITE_P(Commands, DaemonLocalNetworkTest,
    ::testing::Values(
        // An older client: today's behaviour, the local network stays closed.
        LocalNetworkCase { "EnableWithoutTheKey", { { "command", "VPN_ENABLE_KILL_SWITCH" } }, false, "enable" },
        LocalNetworkCase { "DisableWithoutTheKey", { { "command", "VPN_DISABLE_KILL_SWITCH" } }, false, "disable" },
        LocalNetworkCase { "EnableAllowing", { { "command", "VPN_ENABLE_KILL_SWITCH" }, { "allowLocalNetwork", true } },
            true, "enable" },
        LocalNetworkCase { "EnableNotAllowing",
            { { "command", "VPN_ENABLE_KILL_SWITCH" }, { "allowLocalNetwork", false } }, false, "enable" },
        LocalNetworkCase { "DisableAllowing",
            { { "command", "VPN_DISABLE_KILL_SWITCH" }, { "allowLocalNetwork", true } }, true, "disable" },
        LocalNetworkCase { "AllowingAsText",
            { { "command", "VPN_ENABLE_KILL_SWITCH" }, { "allowLocalNetwork", "true" } }, false, "enable" },
        LocalNetworkCase { "AllowingAsNumber", { { "command", "VPN_DISABLE_KILL_SWITCH" }, { "allowLocalNetwork", 1 } },
            false, "disable" }),
    [](const ::testing::TestParamInfo<LocalNetworkCase>& info) { return std::string(info.param.name); });

// What the client's send operations put on the wire for each choice, read back by the daemon.
struct LocalNetworkSendCase {
    const char* name;
    std::function<void(DaemonConnection&)> send;
    bool allowed;
};

class DaemonLocalNetworkSendTest : public DaemonProtocolFixture,
                                   public ::testing::WithParamInterface<LocalNetworkSendCase> { };

TEST_P(DaemonLocalNetworkSendTest, ReachesTheDaemon)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy choice(daemon.get(), &DaemonEndpoint::localNetworkAccessReceived);
    GetParam().send(*client);
    ASSERT_TRUE(choice.wait(5000));
    EXPECT_EQ(choice.at(0).at(0).toBool(), GetParam().allowed);
}

// Both send operations put the choice on the wire, and the daemon reads back exactly the boolean
// that was passed.
INSTANTIATE_TEST_SUITE_P(Sends, DaemonLocalNetworkSendTest,
    ::testing::Values(
        LocalNetworkSendCase { "EnableAllowing", [](DaemonConnection& c) { c.sendEnableVPNKillSwitch(true); }, true },
        LocalNetworkSendCase {
            "EnableNotAllowing", [](DaemonConnection& c) { c.sendEnableVPNKillSwitch(false); }, false },
        LocalNetworkSendCase { "DisableAllowing", [](DaemonConnection& c) { c.sendDisableVPNKillSwitch(true); }, true },
        LocalNetworkSendCase {
            "DisableNotAllowing", [](DaemonConnection& c) { c.sendDisableVPNKillSwitch(false); }, false }),
    [](const ::testing::TestParamInfo<LocalNetworkSendCase>& info) { return std::string(info.param.name); });
