/*
 * Exercises the daemon protocol within one test process. The real DaemonEndpoint and
 * DaemonConnection meet on a socket name built from a per-test suffix. ScriptedDaemon stands in
 * for the daemon when a test needs to send hand-made notifications, and a bare ClientEndpoint
 * stands in for the client when a test sends raw commands. Each test waits by spinning the Qt
 * event loop through QTest::qWaitFor or QSignalSpy::wait, with a five-second limit. The tests
 * check the READY handshake, which signal each message raises, refusals by user, uid and process,
 * the reconnect timer, what reaches the log and how RefusalLog folds repeated lines.
 */
#include "LogCapture.h"
#include "ScriptedDaemon.h"
#include "SignalWait.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/MessagesStream.h"
#include "ipc/PeerPolicy.h"
#include "ipc/RefusalLog.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Compared verbatim after the "error: " prefix that TextRecorder adds, so any change to the
// connection's wording must be made here too.
const QString cannotConnect = QStringLiteral("Cannot connect to the local service");
const QString closedConnection = QStringLiteral("The local service closed the connection");
const QString refusedConnection = QStringLiteral("The local service refused the connection");

// The state and error texts of a connection, in the order they were emitted.
class TextRecorder {
public:
    // Both signals feed one list with a "state: " or "error: " prefix, so a test can check how
    // states and errors interleave and not just how many of each there were. The connection is the
    // context object of each lambda, so the lambdas are dropped along with it.
    explicit TextRecorder(DaemonConnection& connection)
    {
        QObject::connect(&connection, &DaemonConnection::applicationState, &connection,
            [this](const QString& text) { m_texts << QStringLiteral("state: ") + text; });
        QObject::connect(&connection, &DaemonConnection::applicationError, &connection,
            [this](const QString& text) { m_texts << QStringLiteral("error: ") + text; });
    }
    const QStringList& texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    // Passes as soon as at least count texts are recorded, so extra texts do not fail it; it
    // returns false after five seconds of event processing without reaching count.
    bool waitFor(int count) const
    {
        return QTest::qWaitFor([this, count] { return m_texts.size() >= count; }, 5000);
    }

private:
    QStringList m_texts;
};

// Sets an environment variable for the lifetime of the object.
class EnvironmentOverride {
public:
    // Keeps only the pointer to name, so name must outlive the object; the tests pass string
    // literals.
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name)
    {
        qputenv(name, value);
    }
    // Unsets the variable and does not restore any value it had before the override.
    ~EnvironmentOverride() { qunsetenv(m_name); }

private:
    const char* m_name;
};

// Dereferences create's result directly, so these sample values must be ones create accepts. The
// default password lets most tests send full credentials; passing nullopt leaves the password out.
OpenVPNConfigurationModel sampleConfiguration(const std::optional<QString>& password = QStringLiteral("s3cret-pass"))
{
    return *OpenVPNConfigurationModel::create(QStringLiteral("uid-1"), QStringLiteral("Harbor One"),
        QStringLiteral("client\nremote 192.0.2.10 1194\n"), QStringLiteral("alice"), password);
}

class DaemonProtocolTest : public ::testing::Test {
protected:
    // Serves this test process's own user only, whoever runs the tests.
    std::unique_ptr<DaemonEndpoint> startDaemon(std::optional<PeerPolicy> policy = std::nullopt)
    {
        // The default policy allows only this process's effective uid and no group. A test that
        // passes a policy without that uid makes every connection from this process be refused.
        return std::make_unique<DaemonEndpoint>(
            suffix, policy.value_or(PeerPolicy({ ::geteuid() }, std::nullopt)), nullptr);
    }
    std::unique_ptr<DaemonConnection> startClient(uid_t daemonUid = ::geteuid())
    {
        // daemonUid is the user the client expects the daemon to run as.
        // DaemonOfAnotherUserIsNotTalkedTo passes geteuid()+1 so that the real daemon, running as
        // this user, fails that check.
        auto connection = std::make_unique<DaemonConnection>(suffix, daemonUid, nullptr);
        // The same policy as the daemon's default here, so that refusals are those of a served user.
        connection->expectDaemonPolicy(PeerPolicy({ ::geteuid() }, std::nullopt), QStringLiteral("lumenharbor"));
        return connection;
    }
    static bool waitConnected(const DaemonConnection& connection)
    {
        // isConnected turns true only after READY with the supported protocol version. A bare
        // socket connection is not enough, so this waits for the whole handshake.
        return QTest::qWaitFor([&connection] { return connection.isConnected(); }, 5000);
    }
    static QTimer* reconnectTimer(const DaemonConnection& connection)
    {
        // Found by object name, so the connection must name its timer "reconnectTimer". A nullptr
        // result means no such child exists, which is why one test asserts on it before use.
        return connection.findChild<QTimer*>(QStringLiteral("reconnectTimer"));
    }
    static ClientEndpoint* endpointOf(const DaemonConnection& connection)
    {
        // Returns the first ClientEndpoint among the connection's descendants, since findChild
        // searches recursively by default. Tests spy on it to see messages that were read but that
        // the connection did not pass on.
        return connection.findChild<ClientEndpoint*>();
    }

    // A fresh suffix per test keeps each test's socket name apart, so a daemon left from one test
    // cannot answer another.
    const QString suffix = uniqueNameSuffix();
};

} // namespace

TEST_F(DaemonProtocolTest, ConstructionLeavesTheSocketToTheEventLoop)
{
    auto daemon = startDaemon();
    auto client = startClient();
    // Right after construction the connection has created no socket yet; both the connect and the
    // handshake happen only once the event loop runs inside waitConnected.
    EXPECT_EQ(client->findChild<QLocalSocket*>(), nullptr);
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(waitConnected(*client));
}

TEST_F(DaemonProtocolTest, ReadyWithOwnVersionConnectsOnce)
{
    auto daemon = startDaemon();
    QSignalSpy clientConnected(daemon.get(), &DaemonEndpoint::clientConnected);
    auto client = startClient();
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    TextRecorder recorder(*client);

    // A READY carrying 2.21.0 must raise clientConnected once and connectedChanged(true) exactly
    // once, and yield the connected state text followed by the version text.
    ASSERT_TRUE(waitConnected(*client));
    EXPECT_EQ(clientConnected.count(), 1);
    ASSERT_EQ(connectedChanged.count(), 1);
    EXPECT_TRUE(connectedChanged.at(0).at(0).toBool());
    EXPECT_EQ(recorder.texts(),
        QStringList(
            { QStringLiteral("state: Connected to the daemon"), QStringLiteral("state: Protocol version 2.21.0") }));
    // Read through the Qt property system, so the "connected" property must stay bound to the same
    // state as isConnected.
    EXPECT_EQ(client->property("connected").toBool(), true);
}

TEST_F(DaemonProtocolTest, ConnectCarriesTheDescriptionButNoCredentialReachesTheLog)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy connectReceived(daemon.get(), &DaemonEndpoint::connectReceived);
    // Created after the handshake, so only log lines from the send onward are checked. Both sides
    // log the command, but only the uid is shown; the username and password never appear.
    const LogCapture capture;

    client->sendConnect(sampleConfiguration());
    ASSERT_TRUE(connectReceived.wait(5000));
    // The daemon's signal carries the configuration as five strings in this order: uid, name,
    // configuration text, username, password.
    EXPECT_EQ(connectReceived.at(0),
        QVariantList(
            { QStringLiteral("uid-1"), QStringLiteral("Harbor One"), QStringLiteral("client\nremote 192.0.2.10 1194\n"),
                QStringLiteral("alice"), QStringLiteral("s3cret-pass") }));

    const QString log = capture.text();
    EXPECT_TRUE(log.contains(QStringLiteral("[CLIENT] Send VPN_CONNECT"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[DAEMON] VPN_CONNECT('uid-1', ...) received"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret-pass")));
    EXPECT_FALSE(log.contains(QStringLiteral("alice")));
}

TEST_F(DaemonProtocolTest, KillSwitchCommandListsBothProcessesDaemonFirst)
{
    const EnvironmentOverride account("LUMENHARBOR_ACCOUNT_API", "https://account.example.test/v1");
    const EnvironmentOverride platform("LUMENHARBOR_PLATFORM_API", "https://platform.example.test");
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy enable(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived);

    client->sendEnableVPNKillSwitch();
    ASSERT_TRUE(enable.wait(5000));

    // The signal's arguments are the list of process ids, the list of domains and the peer's uid,
    // at positions 0, 1 and 2.
    const auto processIDs = enable.at(0).at(0).value<QList<quint64>>();
    const quint64 ownPid = static_cast<quint64>(QCoreApplication::applicationPid());
    // Client and daemon are this one process here.
    EXPECT_EQ(processIDs, QList<quint64>({ ownPid, ownPid }));
    // The client's user as the kernel reported it, whatever the message could have claimed.
    EXPECT_EQ(enable.at(0).at(2).value<quint32>(), static_cast<quint32>(::geteuid()));
    QStringList domains = enable.at(0).at(1).value<QList<QString>>();
    // Sorted first so the check does not depend on the order in which the two hosts are listed.
    domains.sort();
    EXPECT_EQ(
        domains, QStringList({ QStringLiteral("account.example.test"), QStringLiteral("platform.example.test") }));
}

// Which daemon signal a command must raise; every row is followed by VPN_LOGOUT as a marker that
// the daemon has read everything before it.
struct CommandCase {
    // Used by the parameter lambda of INSTANTIATE_TEST_SUITE_P as the test's name suffix.
    const char* name;
    std::function<void(DaemonConnection&)> send;
    // Matches a key of the spy map in RaisesExactlyItsSignal.
    const char* expectedSignal; // nullptr: no signal at all
};

class DaemonCommandTest : public DaemonProtocolTest, public ::testing::WithParamInterface<CommandCase> { };

TEST_P(DaemonCommandTest, RaisesExactlyItsSignal)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));

    // One spy per daemon command signal, keyed by the names used in CommandCase::expectedSignal.
    // The spies are held through shared_ptr because QSignalSpy is a QObject and cannot be copied
    // into the map's initializer list.
    const std::map<std::string, std::shared_ptr<QSignalSpy>> spies = {
        { "connect", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::connectReceived) },
        { "disconnect", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::disconnectReceived) },
        { "logout", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::logoutReceived) },
        { "enable", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived) },
        { "disable", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::disableVPNKillSwitchReceived) },
        { "unknown", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::unknownReceived) },
    };
    GetParam().send(*client);
    // The daemon reads commands in order, so once the marker logout has arrived, the command sent
    // before it has already been handled.
    client->sendLogout();
    const std::string expected = GetParam().expectedSignal ? GetParam().expectedSignal : "";
    // The Logout case makes the command itself a logout, so two logouts must arrive; every other
    // case waits for only the marker.
    const int logouts = expected == "logout" ? 2 : 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies.at("logout")->count() >= logouts; }, 5000));
    for (const auto& [name, spy] : spies) {
        // The logout spy always counts its marker, plus one when logout is the expected signal.
        // With a nullptr expectation, such as Login, expected is empty and every other spy must
        // stay at zero.
        const int marker = name == "logout" ? 1 : 0;
        EXPECT_EQ(spy->count(), marker + (name == expected ? 1 : 0)) << name;
    }
}

// Each case's name becomes the suffix of its test name through the last argument.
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
    // A factory rather than a spy, because the connection it spies on exists only inside the
    // running test.
    std::function<std::unique_ptr<QSignalSpy>(DaemonConnection*)> spy;
    // The exact argument list the connection's signal must carry.
    QVariantList arguments;
};

class DaemonNotificationTest : public DaemonProtocolTest, public ::testing::WithParamInterface<NotificationCase> { };

TEST_P(DaemonNotificationTest, ReachesTheConnectionWithItsValues)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    // Created before the daemon sends anything, so the emission cannot be missed.
    const std::unique_ptr<QSignalSpy> spy = GetParam().spy(client.get());

    GetParam().send(*daemon);
    ASSERT_TRUE(spy->wait(5000));
    // Exactly one emission, so a notification must not be passed on twice.
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(spy->at(0), GetParam().arguments);
}

// Wraps a member-signal pointer so each case can build its spy on the test's own connection.
template <typename Signal> std::function<std::unique_ptr<QSignalSpy>(DaemonConnection*)> spyOn(Signal signal)
{
    return [signal](DaemonConnection* connection) { return std::make_unique<QSignalSpy>(connection, signal); };
}

// The four state notifications carry uid "u1", but the connection's signals have no arguments, so
// the uid is dropped; Information keeps it. Statistics uses 5000000000, which is above 2^32 =
// 4294967296, so the value must travel as 64 bits without truncation.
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
            spyOn(&DaemonConnection::vpnInformation), { QStringLiteral("u1"), QStringLiteral("192.0.2.10") } }),
    [](const ::testing::TestParamInfo<NotificationCase>& info) { return std::string(info.param.name); });

// The parameter is the version text the scripted daemon puts in its READY.
class OtherVersionTest : public DaemonProtocolTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(OtherVersionTest, GivesTwoStatesThenTheErrorAndPassesNothing)
{
    // A scripted server on the same suffix that writes whatever notifications the test asks for,
    // so READY can carry any version.
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    QSignalSpy vpnConnected(client.get(), &DaemonConnection::vpnConnected);
    QSignalSpy vpnMessage(client.get(), &DaemonConnection::vpnMessage);
    TextRecorder recorder(*client);
    // Waits until the client has connected, so no notification is sent into an empty server.
    ASSERT_TRUE(daemon.waitForClient());

    const QString version = QString::fromUtf8(GetParam());
    daemon.sendNotification(DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, version } });
    // Three texts: the connected state, the state naming the received version, then the error. The
    // connection still reports the version it was given before rejecting it.
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.texts(),
        QStringList({ QStringLiteral("state: Connected to the daemon"),
            QStringLiteral("state: Protocol version %1").arg(version),
            QStringLiteral("error: Unsupported the protocol version") }));
    EXPECT_FALSE(client->isConnected());

    // The endpoint still reads notifications, but none of them passes.
    QSignalSpy endpointMessage(endpointOf(*client), &ClientEndpoint::vpnMessageReceived);
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNConnected, { { DaemonEndpoint::notificationVPNUidKey, "u1" } });
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNMessage, { { DaemonEndpoint::notificationMessageKey, "m" } });
    ASSERT_TRUE(endpointMessage.wait(5000));
    EXPECT_EQ(vpnConnected.count(), 0);
    EXPECT_EQ(vpnMessage.count(), 0);
    // The handshake failed, so the connection never reported itself connected.
    EXPECT_EQ(connectedChanged.count(), 0);

    recorder.clear();
    client->sendDisconnect();
    // Checked without waiting: a command sent while the connection is not established yields the
    // cannotConnect error during the send call itself.
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + cannotConnect }));
}

// Each value differs from 2.21.0: a different patch level, a missing part, a trailing space or a
// prefix. This shows the version must match the supported text exactly.
INSTANTIATE_TEST_SUITE_P(Versions, OtherVersionTest, ::testing::Values("2.21.1", "2.21", "2.21.0 ", "v2.21.0", ""));

TEST_F(DaemonProtocolTest, NotificationsBeforeReadyPassNothingAndTwoReadiesConnectOnce)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    QSignalSpy vpnConnected(client.get(), &DaemonConnection::vpnConnected);
    ASSERT_TRUE(daemon.waitForClient());

    // A VPN_CONNECTED before any READY is read by the endpoint but not passed to the connection's
    // vpnConnected.
    QSignalSpy endpointConnected(endpointOf(*client), &ClientEndpoint::vpnConnectedReceived);
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNConnected, { { DaemonEndpoint::notificationVPNUidKey, "u1" } });
    ASSERT_TRUE(endpointConnected.wait(5000));
    EXPECT_EQ(vpnConnected.count(), 0);

    const QVariantMap ready { { DaemonEndpoint::notificationVersionKey, QStringLiteral("2.21.0") } };
    daemon.sendNotification(DaemonEndpoint::notificationReady, ready);
    // A second READY must not raise connectedChanged again, as the count of one checked below
    // shows.
    daemon.sendNotification(DaemonEndpoint::notificationReady, ready);
    daemon.sendNotification(
        DaemonEndpoint::notificationVPNConnected, { { DaemonEndpoint::notificationVPNUidKey, "u1" } });
    // Waiting for the third message proves that both READYs before it were processed.
    ASSERT_TRUE(vpnConnected.wait(5000));
    EXPECT_EQ(connectedChanged.count(), 1);
    EXPECT_EQ(vpnConnected.count(), 1);
}

// Values that a notification may lack or get wrong, and what the VPN layer sees.
struct LooseNotificationCase {
    const char* name;
    // Sent as it stands through ScriptedDaemon::send, so keys can be left out or carry values of
    // the wrong range.
    QVariantMap message;
    // What the connection's vpnError or vpnStatistics signal must carry.
    QVariantList arguments;
};

class LooseNotificationTest : public DaemonProtocolTest,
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
    daemon.send(GetParam().message);
    // Each case raises one of the two signals; the test takes whichever spy fired.
    ASSERT_TRUE(SignalWait::any({ &error, &statistics }, 5000));
    const QSignalSpy& spy = error.isEmpty() ? statistics : error;
    EXPECT_EQ(spy.at(0), GetParam().arguments);
}

// A missing auth flag is passed as false, and missing deltas are passed as 0. Negative values such
// as -5, and values past the 64-bit range such as 1e30, are also passed as 0 and not wrapped or
// truncated.
INSTANTIATE_TEST_SUITE_P(Values, LooseNotificationTest,
    ::testing::Values(LooseNotificationCase { "ErrorWithoutAuthFlag",
                          { { "notification", "VPN_ERROR" }, { "error", "e" } }, { QStringLiteral("e"), false } },
        LooseNotificationCase {
            "StatisticsWithoutDeltas", { { "notification", "VPN_STATISTICS" } }, { qulonglong(0), qulonglong(0) } },
        LooseNotificationCase { "NegativeAndHugeDeltas",
            { { "notification", "VPN_STATISTICS" }, { "recv_delta", -5 }, { "sent_delta", 1e30 } },
            { qulonglong(0), qulonglong(0) } }),
    [](const ::testing::TestParamInfo<LooseNotificationCase>& info) { return std::string(info.param.name); });

TEST_F(DaemonProtocolTest, UnknownNotificationIsReportedAndChangesNothing)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    ASSERT_TRUE(daemon.waitForClient());
    daemon.sendNotification(
        DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, "2.21.0" } });
    ASSERT_TRUE(waitConnected(*client));

    // An unknown notification reaches the endpoint's unknownReceived with its name and the whole
    // map, and the connection stays connected.
    QSignalSpy unknown(endpointOf(*client), &ClientEndpoint::unknownReceived);
    daemon.send({ { QStringLiteral("notification"), QStringLiteral("VPN_PAUSED") }, { QStringLiteral("x"), 1 } });
    ASSERT_TRUE(unknown.wait(5000));
    EXPECT_EQ(unknown.at(0).at(0).toString(), QStringLiteral("VPN_PAUSED"));
    EXPECT_EQ(unknown.at(0).at(1).toMap().value(QStringLiteral("x")).toInt(), 1);
    EXPECT_TRUE(client->isConnected());
}

TEST_F(DaemonProtocolTest, DaemonGoingAwayGivesTwoErrorsAndAnAttemptEveryFiveSeconds)
{
    auto daemon = startDaemon();
    auto client = startClient();
    ASSERT_TRUE(waitConnected(*client));
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    TextRecorder recorder(*client);

    // Destroying the daemon ends the connection. The client reports cannotConnect and then
    // closedConnection, in that order, and connectedChanged(false) once.
    daemon.reset();
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.texts(),
        QStringList({ QStringLiteral("error: ") + cannotConnect, QStringLiteral("error: ") + closedConnection }));
    ASSERT_EQ(connectedChanged.count(), 1);
    EXPECT_FALSE(connectedChanged.at(0).at(0).toBool());

    QTimer* timer = reconnectTimer(*client);
    ASSERT_NE(timer, nullptr);
    // After the loss the client schedules a single attempt five seconds later, not a repeating
    // timer.
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);

    // Still away: the attempt fails and the next one is five seconds later again.
    recorder.clear();
    // Stopped first so the timer cannot also fire by itself; emitting timeout directly makes the
    // attempt happen now instead of after five seconds.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + cannotConnect }));
    // A failed attempt restarts the same single-shot timer with the same five-second interval.
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);

    // Back again: the next attempt connects.
    daemon = startDaemon();
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(waitConnected(*client));
}

TEST_F(DaemonProtocolTest, SecondClientIsForbiddenAndTheFirstIsUndisturbed)
{
    auto daemon = startDaemon();
    QSignalSpy clientConnected(daemon.get(), &DaemonEndpoint::clientConnected);
    QSignalSpy clientDisconnected(daemon.get(), &DaemonEndpoint::clientDisconnected);
    auto first = startClient();
    ASSERT_TRUE(waitConnected(*first));

    auto second = startClient();
    // The daemon serves one client at a time and answers a second one with a FORBIDDEN
    // notification.
    QSignalSpy forbidden(endpointOf(*second), &ClientEndpoint::forbiddenReceived);
    TextRecorder recorder(*second);
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(forbidden.count(), 1);
    // The second client reports the refusal first, then cannotConnect and closedConnection as the
    // daemon closes its socket.
    EXPECT_EQ(recorder.texts(),
        QStringList({ QStringLiteral("error: ") + refusedConnection, QStringLiteral("error: ") + cannotConnect,
            QStringLiteral("error: ") + closedConnection }));
    EXPECT_FALSE(second->isConnected());

    // The first client still talks both ways.
    QSignalSpy logout(daemon.get(), &DaemonEndpoint::logoutReceived);
    QSignalSpy message(first.get(), &DaemonConnection::vpnMessage);
    first->sendLogout();
    ASSERT_TRUE(logout.wait(5000));
    daemon->sendVPNMessage(QStringLiteral("u1"), QStringLiteral("still here"));
    ASSERT_TRUE(message.wait(5000));
    EXPECT_TRUE(first->isConnected());
    // The refusal neither counted the second client as connected nor disconnected the first.
    EXPECT_EQ(clientConnected.count(), 1);
    EXPECT_EQ(clientDisconnected.count(), 0);

    // Once the first has gone, the second one's next attempt is served.
    first.reset();
    ASSERT_TRUE(clientDisconnected.wait(5000));
    QTimer* timer = reconnectTimer(*second);
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(waitConnected(*second));
    // The second client's forced attempt is served, so the daemon has now seen two connections.
    EXPECT_EQ(clientConnected.count(), 2);
}

TEST_F(DaemonProtocolTest, DaemonOfAnotherUserIsNotTalkedTo)
{
    auto daemon = startDaemon();
    QSignalSpy clientDisconnected(daemon.get(), &DaemonEndpoint::clientDisconnected);
    // The client expects a daemon running as another user, but this daemon runs as this process's
    // user, so the client rejects the peer.
    auto client = startClient(::geteuid() + 1);
    QSignalSpy ready(endpointOf(*client), &ClientEndpoint::readyReceived);
    QSignalSpy connectedChanged(client.get(), &DaemonConnection::connectedChanged);
    TextRecorder recorder(*client);

    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + cannotConnect }));
    // The daemon sees the connection end at once; the client never read its READY.
    ASSERT_TRUE(clientDisconnected.wait(5000));
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(connectedChanged.count(), 0);
    // The client keeps retrying, because the reconnect timer is armed as it is after any failed
    // connection.
    EXPECT_TRUE(reconnectTimer(*client)->isActive());

    client->sendLogout();
    // The send produces the cannotConnect error during the call, as in the version test.
    EXPECT_EQ(recorder.texts().last(), QStringLiteral("error: ") + cannotConnect);
}

// What a refused user reads depends on whether the client's own user is one the daemon should serve:
// only a user outside the group is told how to get in.
struct RefusalCase {
    const char* name;
    // The policy the client believes the daemon applies, and which it uses to word the refusal.
    PeerPolicy expected;
    QString text;
};

class RefusalTextTest : public DaemonProtocolTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(RefusalTextTest, ClientOutsideThePolicyIsForbidden)
{
    // This daemon serves only another uid, so this process's user is refused in both cases.
    auto daemon = startDaemon(PeerPolicy({ ::geteuid() + 1 }, std::nullopt));
    QSignalSpy clientConnected(daemon.get(), &DaemonEndpoint::clientConnected);
    auto client = startClient();
    // Replaces the expectation set in startClient, and gives "vpn-users" as the group name to show
    // in the text.
    client->expectDaemonPolicy(GetParam().expected, QStringLiteral("vpn-users"));
    TextRecorder recorder(*client);
    ASSERT_TRUE(recorder.waitFor(1));
    // Only the first text is compared, since connection errors may follow it.
    EXPECT_EQ(recorder.texts().first(), QStringLiteral("error: ") + GetParam().text);
    EXPECT_EQ(clientConnected.count(), 0);
    EXPECT_FALSE(daemon->hasClient());
}

// In NotAMember the client's own uid and group are outside the expected policy, so the client
// shows the group text. In MemberOfTheGroup the expected policy includes this process's effective
// gid, so the client takes the refusal as having another cause and shows the general text.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTextTest,
    ::testing::Values(
        RefusalCase { "NotAMember", PeerPolicy({ ::geteuid() + 1 }, std::nullopt),
            QStringLiteral("The local service serves only members of the group \"vpn-users\". Ask an administrator "
                           "to add you to it, then log out and log in again.") },
        // A member through its own group is refused for another reason (e.g. a second client).
        RefusalCase { "MemberOfTheGroup", PeerPolicy({ ::geteuid() + 1 }, ::getegid()), refusedConnection }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Raw command messages as a client might send them, and the daemon signal they must raise.
struct RawCommandCase {
    const char* name;
    QVariantMap command;
    // Matches the keys of the spy map in IsHandledAsDescribed.
    const char* expectedSignal; // "connect", "enable", "unknown", "error" (VPN_ERROR back), or nullptr
    QVariantList arguments; // of the expected signal
};

class DaemonRawCommandTest : public DaemonProtocolTest, public ::testing::WithParamInterface<RawCommandCase> { };

TEST_P(DaemonRawCommandTest, IsHandledAsDescribed)
{
    auto daemon = startDaemon();
    // A bare ClientEndpoint with no DaemonConnection above it, so raw maps can be sent. Waiting
    // for READY shows that the daemon has accepted the peer.
    ClientEndpoint client(suffix, ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));

    const std::map<std::string, std::shared_ptr<QSignalSpy>> spies = {
        { "connect", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::connectReceived) },
        { "enable", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived) },
        { "unknown", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::unknownReceived) },
        { "error", std::make_shared<QSignalSpy>(&client, &ClientEndpoint::vpnErrorReceived) },
        { "logout", std::make_shared<QSignalSpy>(daemon.get(), &DaemonEndpoint::logoutReceived) },
    };
    client.sendCommand(GetParam().command);
    // Logout as a marker; an error answer goes out before the daemon reads the marker.
    client.sendLogout();
    QSignalSpy& logout = *spies.at("logout");
    ASSERT_TRUE(logout.wait(5000));
    const std::string expected = GetParam().expectedSignal ? GetParam().expectedSignal : "";
    if (expected == "error") {
        // The error answer may already have been recorded, and QSignalSpy::wait only returns on a
        // new emission, so the test waits only when the spy is still empty.
        ASSERT_TRUE(!spies.at("error")->isEmpty() || spies.at("error")->wait(5000));
    }
    for (const auto& [name, spy] : spies) {
        if (name != "logout") {
            // The marker logout is left out here, because its count is known to be at least one.
            EXPECT_EQ(spy->count(), name == expected ? 1 : 0) << name;
        }
    }
    if (expected == "connect" || expected == "error") {
        EXPECT_EQ(spies.at(expected)->at(0), GetParam().arguments);
    } else if (expected == "enable") {
        // The daemon's own process first, then the client's (both are this test process).
        const quint64 ownPid = static_cast<quint64>(QCoreApplication::applicationPid());
        // Compares the process ids as numbers.
        EXPECT_EQ(spies.at(expected)->at(0).at(0).value<QList<quint64>>(), QList<quint64>({ ownPid, ownPid }));
        // The domains argument must be convertible to a list of strings before its value is
        // compared.
        ASSERT_TRUE(spies.at(expected)->at(0).at(1).canConvert<QList<QString>>());
        // The domains are passed through as the command gave them.
        EXPECT_EQ(spies.at(expected)->at(0).at(1).value<QList<QString>>(),
            GetParam().command.value(QStringLiteral("domainsList")).toStringList());
    } else if (expected == "unknown") {
        // An unknown command reaches unknownReceived with the value of its "command" key and the
        // whole map unchanged.
        EXPECT_EQ(
            spies.at(expected)->at(0).at(0).toString(), GetParam().command.value(QStringLiteral("command")).toString());
        EXPECT_EQ(spies.at(expected)->at(0).at(1).toMap(), GetParam().command);
    }
}

// A VPN_CONNECT without a configuration or with an empty uid gets back a VPN_ERROR with auth flag
// false, and no connectReceived. A configuration missing its credentials still connects, with null
// strings for username and password. A kill switch command is ignored unless clientProcessID
// equals the process the kernel reports for the connection. A map without a "command" key counts
// as unknown.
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
    QVariantMap command;
    // The start of the text the log shows.
    QString logged;
};

class DaemonLogLineTest : public DaemonProtocolTest, public ::testing::WithParamInterface<LongPeerTextCase> { };

// A client's text is cut in the log: one command cannot add hundreds of kilobytes to root's log.
TEST_P(DaemonLogLineTest, CutsTheClientsTextAfterTwoHundredCharacters)
{
    // Each case puts 300000 characters into one field that the daemon logs.
    auto daemon = startDaemon();
    ClientEndpoint client(suffix, ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));
    QSignalSpy logout(daemon.get(), &DaemonEndpoint::logoutReceived);
    const LogCapture capture;

    client.sendCommand(GetParam().command);
    client.sendLogout();
    ASSERT_TRUE(logout.wait(5000));
    // For example, in ConnectUid the prefix ends with one 'u' and 199 more follow, so 200
    // characters are kept. The remaining 300000 - 200 = 299800 are shown only as a count after the
    // ellipsis.
    const QString expected
        = GetParam().logged + QString(199, GetParam().logged.back()) + QStringLiteral("\u2026 (299800 more)");
    // Exactly one line holds the cut text, and every captured line stays under 400 characters.
    EXPECT_EQ(capture.linesContaining(expected).size(), 1) << capture.text().left(2000).toStdString();
    for (const QString& line : capture.lines()) {
        EXPECT_LT(line.size(), 400) << line.left(400).toStdString();
    }
}

// The three cases place the long text in a configuration uid, in a kill switch domain and in an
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

TEST_F(DaemonProtocolTest, KillSwitchForAnotherProcessIsRefusedAndLoggedOnOneLine)
{
    auto daemon = startDaemon();
    ClientEndpoint client(suffix, ::geteuid(), nullptr);
    QSignalSpy ready(&client, &ClientEndpoint::readyReceived);
    ASSERT_TRUE(ready.wait(5000));
    QSignalSpy enable(daemon.get(), &DaemonEndpoint::enableVPNKillSwitchReceived);
    QSignalSpy logout(daemon.get(), &DaemonEndpoint::logoutReceived);
    const LogCapture capture;

    // Process 1 is not this peer, so the command is refused. The domain holds a newline followed
    // by text shaped like a log line's start.
    client.sendCommand({ { QStringLiteral("command"), QStringLiteral("VPN_ENABLE_KILL_SWITCH") },
        { QStringLiteral("clientProcessID"), 1 },
        { QStringLiteral("domainsList"), QStringList { QStringLiteral("a.test\n00:00:00 [DAEMON] forged") } } });
    client.sendLogout();
    ASSERT_TRUE(logout.wait(5000));
    // Refused before any signal, so enableVPNKillSwitchReceived stays silent.
    EXPECT_EQ(enable.count(), 0);

    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The refusal names both the claimed process and the one the kernel reports.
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
        EXPECT_FALSE(line.startsWith(QStringLiteral("00:00:00"))) << line.toStdString();
    }
}

namespace {

// A raw peer: connects, reads until the daemon closes the connection and returns what it got.
QByteArray bytesOfRefusedPeer(const QString& socketName)
{
    // A plain socket with no protocol handling, so the test sees exactly the bytes the daemon
    // writes before it closes.
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    QByteArray bytes;
    const bool closed = QTest::qWaitFor(
        [&] {
            // Read on every poll while the socket is open, then once more after it closes, so no
            // bytes are lost around the disconnect.
            bytes += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        5000);
    // An empty result means either no connection within five seconds or no close within five
    // seconds.
    return closed ? bytes + socket.readAll() : QByteArray();
}

} // namespace

TEST_F(DaemonProtocolTest, RefusedPeersGetOneFrameEncryptedOnceAndOneLogLine)
{
    // No peer from this process is allowed, so every connection below is refused.
    auto daemon = startDaemon(PeerPolicy({ ::geteuid() + 1 }, std::nullopt));
    const LogCapture capture;

    const QByteArray first = bytesOfRefusedPeer(daemon->socketName());
    // A copy is decoded so that first stays unchanged for the comparisons that follow.
    QByteArray buffer = first;
    QVariantMap message;
    ASSERT_EQ(MessagesStream::deserialize(buffer, message), MessagesStream::MessageDecoded);
    EXPECT_EQ(message, QVariantMap({ { QStringLiteral("notification"), QStringLiteral("FORBIDDEN") } }));
    // Byte for byte the same frame (nonce included): it was encrypted once, not per peer.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(bytesOfRefusedPeer(daemon->socketName()), first) << i;
    }

    const QString refusal = QStringLiteral("Client refused: user %1 is not allowed").arg(::geteuid());
    // 301 refusals in a row produce a single log line. The FORBIDDEN frame itself is never logged.
    EXPECT_EQ(capture.linesContaining(refusal).size(), 1) << capture.text().toStdString();
    EXPECT_TRUE(capture.linesContaining(QStringLiteral("FORBIDDEN")).isEmpty());

    // The repeats are counted and reported once a minute.
    auto* refusals = daemon->findChild<RefusalLog*>();
    ASSERT_NE(refusals, nullptr);
    EXPECT_TRUE(refusals->reportTimer().isActive());
    EXPECT_EQ(refusals->reportTimer().interval(), 60 * 1000);
    QMetaObject::invokeMethod(const_cast<QTimer*>(&refusals->reportTimer()), "timeout");
    // The first refusal was written at once and the other 300 were only counted, so the report
    // adds one line. That makes two lines naming the refusal.
    EXPECT_EQ(capture.linesContaining(refusal + QStringLiteral(" (300 more in the last minute)")).size(), 1);
    EXPECT_EQ(capture.linesContaining(refusal).size(), 2);
}

TEST(RefusalLogTest, WritesEachLineOnceThenCountsItsRepeatsPerMinute)
{
    QStringList written;
    // Every line RefusalLog writes goes to this callback, so written holds its whole output in
    // order.
    RefusalLog refusals([&written](const QString& line) { written << line; }, nullptr);
    EXPECT_FALSE(refusals.reportTimer().isActive());
    refusals.refused(QStringLiteral("A"));
    refusals.refused(QStringLiteral("B"));
    EXPECT_EQ(written, QStringList({ QStringLiteral("A"), QStringLiteral("B") }));
    // The first occurrence of each distinct line is written at once; the timer starts only when
    // there is a repeat to report.
    EXPECT_FALSE(refusals.reportTimer().isActive()) << "nothing to report yet";

    refusals.refused(QStringLiteral("A"));
    refusals.refused(QStringLiteral("A"));
    // Repeats of A are counted, not written.
    EXPECT_EQ(written.size(), 2);
    EXPECT_TRUE(refusals.reportTimer().isActive());
    refusals.reportRepeats();
    EXPECT_EQ(written.mid(2), QStringList({ QStringLiteral("A (2 more in the last minute)") }));
    // The report writes A with its count of 2, and stops the timer because nothing more is
    // pending.
    EXPECT_FALSE(refusals.reportTimer().isActive());

    // A quiet minute reports nothing; later repeats are counted afresh.
    refusals.reportRepeats();
    // Nothing was repeated since the last report, so no line is written.
    EXPECT_EQ(written.size(), 3);
    // B is still remembered from before, so it counts as a repeat and is not written again.
    refusals.refused(QStringLiteral("B"));
    refusals.reportRepeats();
    EXPECT_EQ(written.last(), QStringLiteral("B (1 more in the last minute)"));

    // The set of remembered lines is bounded: beyond it, new lines are only counted together.
    for (int i = 0; i < RefusalLog::MaxDistinctLines + 5; ++i) {
        refusals.refused(QStringLiteral("user %1").arg(i));
    }
    // A and B are already remembered, so only MaxDistinctLines - 2 of the new lines are written.
    // Four lines were written before the loop: A, B and the two reports.
    EXPECT_EQ(written.size(), 4 + RefusalLog::MaxDistinctLines - 2);
    refusals.reportRepeats();
    // The loop made MaxDistinctLines + 5 new lines and wrote MaxDistinctLines - 2 of them, so 7
    // were only counted. They are reported together in one line without naming them.
    EXPECT_EQ(written.last(), QStringLiteral("7 more connections refused in the last minute"));
}
