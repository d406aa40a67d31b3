// The daemon layer over a real daemon connection to a scripted daemon, which sends exactly the
// notifications a test names and records the commands it receives.
#include "LayerRecorder.h"

#include "../ipc/ScriptedDaemon.h"

#include "core/SettingsManager.h"
#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"
#include "models/ProviderModel.h"
#include "vpn/DaemonVPNLayer.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include "SampleRecords.h"
#include "TemporarySettings.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

using Status = BaseVPNLayer::Status;

QString statusLine(Status status)
{
    return LayerRecorder::statusLine(status);
}

class DaemonVPNLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporarySettings.isValid());
        ASSERT_TRUE(daemon->isListening());
        recordCommands();
        ASSERT_TRUE(OpenVPNConfigurationModel::create(entry, account).has_value());
    }

    void recordCommands()
    {
        QObject::connect(
            daemon.get(), &ScriptedDaemon::commandReceived, daemon.get(), [this](const QVariantMap& command) {
                commands << command.value(QStringLiteral("command")).toString();
                messages << command;
            });
    }

    // The daemon goes away and a new one takes its name, as after a crash or an upgrade; the client
    // comes back without waiting for its reconnect timer.
    void restartDaemon()
    {
        daemon.reset();
        ASSERT_TRUE(QTest::qWaitFor([this] { return layer.getStatus() == BaseVPNLayer::Unknown; }, 5000));
        daemon = std::make_unique<ScriptedDaemon>(suffix);
        ASSERT_TRUE(daemon->isListening());
        commands.clear();
        messages.clear();
        recordCommands();
        auto* timer = connection.findChild<QTimer*>(QStringLiteral("reconnectTimer"));
        ASSERT_NE(timer, nullptr);
        ASSERT_TRUE(timer->isActive());
        timer->start(0);
        ready();
    }

    // Waits for the client and makes it ready.
    void ready()
    {
        ASSERT_TRUE(daemon->waitForClient());
        notify(
            DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, ProviderModel::version } });
        ASSERT_TRUE(QTest::qWaitFor([this] { return layer.getStatus() == BaseVPNLayer::Idle; }, 5000));
    }
    void notify(const QString& type, QVariantMap keys = {})
    {
        keys.insert(DaemonEndpoint::notificationVPNUidKey, entry.getUid());
        daemon->sendNotification(type, keys);
    }
    // The commands, once the daemon has read `count` of them.
    QStringList received(int count)
    {
        static_cast<void>(QTest::qWaitFor([this, count] { return commands.size() >= count; }, 5000));
        return commands;
    }
    void connectAndConfirm()
    {
        layer.connectToVPN(account, entry);
        notify(DaemonEndpoint::notificationVPNConnected);
        ASSERT_TRUE(QTest::qWaitFor([this] { return layer.getStatus() == BaseVPNLayer::Connected; }, 5000));
    }

    const QString suffix = uniqueNameSuffix();
    const AccountModel account = SampleRecords::onlineAccount();
    const ConfigurationModel entry = SampleRecords::openVPNConfiguration(QStringLiteral("de-1"));
    TemporarySettings temporarySettings;
    SettingsManager settings;
    std::unique_ptr<ScriptedDaemon> daemon = std::make_unique<ScriptedDaemon>(suffix);
    QStringList commands;
    QList<QVariantMap> messages;
    DaemonConnection connection { suffix, ::geteuid(), nullptr };
    DaemonVPNLayer layer { &connection, &settings, nullptr };
};

TEST_F(DaemonVPNLayerTest, ConnectFollowsTheDaemonToConnectedAndBack)
{
    EXPECT_EQ(layer.getStatus(), BaseVPNLayer::Unknown);
    EXPECT_EQ(layer.getUid(), QString());
    ready();
    LayerRecorder recorder(layer);

    layer.connectToVPN(account, entry);
    EXPECT_EQ(layer.getUid(), QStringLiteral("de-1"));
    EXPECT_EQ(layer.getName(), QStringLiteral("Server de-1"));
    // The kill switch follows the setting (none stored: off) right after the connect.
    EXPECT_EQ(received(2), QStringList({ "VPN_CONNECT", "VPN_DISABLE_KILL_SWITCH" }));
    notify(DaemonEndpoint::notificationVPNConnecting);
    notify(DaemonEndpoint::notificationVPNConnected);
    ASSERT_TRUE(recorder.waitFor(statusLine(Status::Connected)));

    layer.disconnectFromVPN();
    notify(DaemonEndpoint::notificationVPNDisconnecting);
    notify(DaemonEndpoint::notificationVPNDisconnected);
    ASSERT_TRUE(recorder.waitFor(statusLine(Status::Idle)));
    EXPECT_EQ(recorder.lines(),
        QStringList({ "message: Connecting to Server de-1", statusLine(Status::Connecting),
            "state: Connected to Server de-1", statusLine(Status::Connected), statusLine(Status::Disconnecting),
            "state: Disconnected from Server de-1", statusLine(Status::Idle) }));
    EXPECT_EQ(received(3), QStringList({ "VPN_CONNECT", "VPN_DISABLE_KILL_SWITCH", "VPN_DISCONNECT" }));
}

TEST_F(DaemonVPNLayerTest, DaemonSideDisconnectIsAnnouncedOnce)
{
    ready();
    connectAndConfirm();
    LayerRecorder recorder(layer);
    notify(DaemonEndpoint::notificationVPNDisconnecting);
    notify(DaemonEndpoint::notificationVPNDisconnecting);
    notify(DaemonEndpoint::notificationVPNError,
        { { DaemonEndpoint::notificationErrorKey, QStringLiteral("TLS failed") },
            { DaemonEndpoint::notificationIsAuthErrorKey, false } });
    notify(DaemonEndpoint::notificationVPNDisconnected);
    ASSERT_TRUE(recorder.waitFor(statusLine(Status::Idle)));
    EXPECT_EQ(recorder.lines(),
        QStringList({ "message: Disconnecting from Server de-1", statusLine(Status::Disconnecting),
            "vpn error: TLS failed", "state: Disconnected from Server de-1", statusLine(Status::Idle) }));
}

TEST_F(DaemonVPNLayerTest, DisconnectWhileConnectingIsACancellation)
{
    ready();
    LayerRecorder recorder(layer);
    layer.connectToVPN(account, entry);
    layer.disconnectFromVPN();
    // The daemon's own disconnecting notice changes nothing while cancelling.
    notify(DaemonEndpoint::notificationVPNDisconnecting);
    notify(DaemonEndpoint::notificationVPNDisconnected);
    ASSERT_TRUE(recorder.waitFor(statusLine(Status::Idle)));
    EXPECT_EQ(recorder.lines(),
        QStringList({ "message: Connecting to Server de-1", statusLine(Status::Connecting),
            statusLine(Status::Cancelling), "state: Cancelled connecting to Server de-1", statusLine(Status::Idle) }));
}

TEST_F(DaemonVPNLayerTest, KillSwitchFollowsTheSettingOnlyAfterAConnect)
{
    ready();
    settings.storeSettingsModel(SettingsModel::create(std::nullopt, std::nullopt, true, std::nullopt));
    layer.disconnectFromVPN(); // idle: nothing; also a marker that nothing else was sent
    EXPECT_EQ(received(0), QStringList());

    connectAndConfirm();
    settings.storeSettingsModel(SettingsModel::create(std::nullopt, std::nullopt, false, std::nullopt));
    settings.storeSettingsModel(SettingsModel::create(std::nullopt, std::nullopt, true, std::nullopt));
    EXPECT_EQ(received(4),
        QStringList({ "VPN_CONNECT", "VPN_ENABLE_KILL_SWITCH", "VPN_DISABLE_KILL_SWITCH", "VPN_ENABLE_KILL_SWITCH" }));
}

// What the daemon says about a tunnel after the layer has connected (or only started to), and what
// the layer makes of it. "disconnect" is the user's disconnect; every other step is a notification.
struct RestoreCase {
    const char* name;
    bool connectedFirst;
    QStringList steps;
    QStringList expected;
    Status finalStatus;
    // The commands after the connect's two.
    QStringList commandsAfterConnect;
};

class DaemonVPNLayerRestoreTest : public DaemonVPNLayerTest, public ::testing::WithParamInterface<RestoreCase> { };

TEST_P(DaemonVPNLayerRestoreTest, FollowsTheDaemon)
{
    const RestoreCase& c = GetParam();
    ready();
    if (c.connectedFirst) {
        connectAndConfirm();
    } else {
        layer.connectToVPN(account, entry);
    }
    ASSERT_EQ(received(2), QStringList({ "VPN_CONNECT", "VPN_DISABLE_KILL_SWITCH" }));
    LayerRecorder recorder(layer);
    int marker = 0;
    for (const QString& step : c.steps) {
        if (step == QLatin1String("disconnect")) {
            layer.disconnectFromVPN();
            continue;
        }
        notify(step);
        // Each notification is handled before the next step.
        const QString text = QStringLiteral("marker %1").arg(++marker);
        notify(DaemonEndpoint::notificationVPNMessage, { { DaemonEndpoint::notificationMessageKey, text } });
        ASSERT_TRUE(recorder.waitFor(QStringLiteral("message: ") + text));
    }
    QStringList lines = recorder.lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                    [](const QString& line) { return line.startsWith(QLatin1String("message: marker")); }),
        lines.end());
    EXPECT_EQ(lines, c.expected);
    EXPECT_EQ(layer.getStatus(), c.finalStatus);
    // The login command marks the end of what the daemon has been sent.
    connection.sendLogin();
    const int count = 2 + c.commandsAfterConnect.size() + 1;
    EXPECT_EQ(received(count).mid(2), c.commandsAfterConnect + QStringList({ "VPN_LOGIN" }));
}

// The names as a daemon sends them (the endpoint's statics are not initialised yet at this point).
const QString reconnecting = QStringLiteral("VPN_RECONNECTING");
const QString reconnected = QStringLiteral("VPN_RECONNECTED");

INSTANTIATE_TEST_SUITE_P(Cases, DaemonVPNLayerRestoreTest,
    ::testing::Values(
        // The connect is not sent again: the daemon restores the tunnel on its own.
        RestoreCase { "RestoredTunnel", true, { reconnecting, reconnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting), "state: Connected to Server de-1",
                statusLine(Status::Connected) },
            Status::Connected, {} },
        RestoreCase { "TwoRestoresInARow", true, { reconnecting, reconnected, reconnecting, reconnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting), "state: Connected to Server de-1",
                statusLine(Status::Connected), "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting),
                "state: Connected to Server de-1", statusLine(Status::Connected) },
            Status::Connected, {} },
        RestoreCase { "RepeatedNoticeIsAnnouncedOnce", true, { reconnecting, reconnecting, reconnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting), "state: Connected to Server de-1",
                statusLine(Status::Connected) },
            Status::Connected, {} },
        // A tunnel that does not come back ends as any other that the daemon loses.
        RestoreCase { "DroppedDuringRestore", true, { reconnecting, DaemonEndpoint::notificationVPNDisconnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting),
                "state: Disconnected from Server de-1", statusLine(Status::Idle) },
            Status::Idle, {} },
        RestoreCase { "DaemonTakesItDownDuringRestore", true,
            { reconnecting, DaemonEndpoint::notificationVPNDisconnecting, DaemonEndpoint::notificationVPNDisconnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting),
                "message: Disconnecting from Server de-1", statusLine(Status::Disconnecting),
                "state: Disconnected from Server de-1", statusLine(Status::Idle) },
            Status::Idle, {} },
        // The user's disconnect ends a restore like a connection, not like an attempt.
        RestoreCase { "UserDisconnectsDuringRestore", true,
            { reconnecting, "disconnect", DaemonEndpoint::notificationVPNDisconnecting,
                DaemonEndpoint::notificationVPNDisconnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting), statusLine(Status::Disconnecting),
                "state: Disconnected from Server de-1", statusLine(Status::Idle) },
            Status::Idle, { "VPN_DISCONNECT" } },
        // The daemon comes back to the tunnel with a plain VPN_CONNECTED: connected all the same.
        RestoreCase { "BackWithConnected", true, { reconnecting, DaemonEndpoint::notificationVPNConnected },
            { "state: Reconnecting to Server de-1", statusLine(Status::Reconnecting), "state: Connected to Server de-1",
                statusLine(Status::Connected) },
            Status::Connected, {} },
        // Only a tunnel that was up is restored; an attempt keeps its own status.
        RestoreCase { "IgnoredWhileConnecting", false, { reconnecting, reconnected }, {}, Status::Connecting, {} },
        RestoreCase { "BackWithoutRestoreIsIgnored", true, { reconnected }, {}, Status::Connected, {} },
        RestoreCase { "IgnoredWhileDisconnecting", true, { "disconnect", reconnecting, reconnected },
            { statusLine(Status::Disconnecting) }, Status::Disconnecting, { "VPN_DISCONNECT" } }),
    [](const auto& info) { return std::string(info.param.name); });

// What the layer tells a daemon that has just said READY: the daemon may have been restarted since
// the switch was last sent, and a daemon that forgot it would let traffic around the tunnel.
struct ReadyCase {
    const char* name;
    bool killSwitch;
    bool restartAfterConnect;
    QStringList expected;
};

class DaemonVPNLayerReadyTest : public DaemonVPNLayerTest, public ::testing::WithParamInterface<ReadyCase> { };

TEST_P(DaemonVPNLayerReadyTest, KillSwitchIsSentAfterEveryReady)
{
    const ReadyCase& c = GetParam();
    settings.storeSettingsModel(SettingsModel::create(std::nullopt, std::nullopt, c.killSwitch, std::nullopt));
    ready();
    if (c.restartAfterConnect) {
        connectAndConfirm();
        restartDaemon();
        EXPECT_EQ(layer.getStatus(), BaseVPNLayer::Idle);
    }
    // The login command marks the end of what the daemon has been sent since its READY.
    connection.sendLogin();
    EXPECT_EQ(received(c.expected.size() + 1), c.expected + QStringList({ "VPN_LOGIN" }));
}

INSTANTIATE_TEST_SUITE_P(Cases, DaemonVPNLayerReadyTest,
    ::testing::Values(ReadyCase { "OnBeforeAnyConnect", true, false, { "VPN_ENABLE_KILL_SWITCH" } },
        // Nothing to turn off yet, as with a change of the setting before the first connect.
        ReadyCase { "OffBeforeAnyConnect", false, false, {} },
        ReadyCase { "OnAfterADaemonRestart", true, true, { "VPN_ENABLE_KILL_SWITCH" } },
        ReadyCase { "OffAfterADaemonRestart", false, true, { "VPN_DISABLE_KILL_SWITCH" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The local network's choice travels on the kill-switch commands: after READY, with a connect, and
// with a change, while there is a connection or once the daemon heard of a switch that is on.
// Each step stores a settings record (kill switch, local network); "connect" connects instead.
struct LocalNetworkStep {
    const char* action; // "store" or "connect" or "select"
    bool killSwitch = false;
    bool localNetwork = false;
};

struct LocalNetworkSendCase {
    const char* name;
    bool killSwitchAtStart;
    bool localNetworkAtStart;
    QList<LocalNetworkStep> steps;
    // The commands after READY, each with its choice: "VPN_ENABLE_KILL_SWITCH true" and so on.
    QStringList expected;
};

class DaemonVPNLayerLocalNetworkTest : public DaemonVPNLayerTest,
                                       public ::testing::WithParamInterface<LocalNetworkSendCase> { };

TEST_P(DaemonVPNLayerLocalNetworkTest, SendsTheChoiceWhereTheDaemonNeedsIt)
{
    const LocalNetworkSendCase& c = GetParam();
    settings.storeSettingsModel(
        SettingsModel::create(std::nullopt, std::nullopt, c.killSwitchAtStart, std::nullopt, c.localNetworkAtStart));
    ready();
    for (const LocalNetworkStep& step : c.steps) {
        if (QLatin1String(step.action) == QLatin1String("connect")) {
            connectAndConfirm();
        } else if (QLatin1String(step.action) == QLatin1String("select")) {
            // Another part of the record changes: nothing new for the daemon.
            settings.storeSettingsModel(SettingsModel::create(QStringLiteral("other"), std::nullopt,
                settings.fetchSettingsModel()->getVpnKillSwitch(), std::nullopt,
                settings.fetchSettingsModel()->getAllowLocalNetwork()));
        } else {
            settings.storeSettingsModel(
                SettingsModel::create(std::nullopt, std::nullopt, step.killSwitch, std::nullopt, step.localNetwork));
        }
    }
    // The login command marks the end of what the daemon has been sent.
    connection.sendLogin();
    received(c.expected.size() + 1);
    QStringList sent;
    for (const QVariantMap& message : qAsConst(messages)) {
        const QString command = message.value(QStringLiteral("command")).toString();
        if (command.endsWith(QLatin1String("KILL_SWITCH"))) {
            const QVariant choice = message.value(ClientEndpoint::commandAllowLocalNetworkKey);
            EXPECT_EQ(choice.type(), QVariant::Bool) << command.toStdString();
            sent << command + (choice.toBool() ? QStringLiteral(" true") : QStringLiteral(" false"));
        } else {
            sent << command;
        }
    }
    EXPECT_EQ(sent, c.expected + QStringList({ "VPN_LOGIN" }));
}

INSTANTIATE_TEST_SUITE_P(Cases, DaemonVPNLayerLocalNetworkTest,
    ::testing::Values(
        LocalNetworkSendCase { "OnWithTheKillSwitchAtReady", true, true, {}, { "VPN_ENABLE_KILL_SWITCH true" } },
        // The daemon blocks without a tunnel: it hears the change at once.
        LocalNetworkSendCase { "ChangedUnderTheKillSwitchWithoutATunnel", true, false,
            { { "store", true, true }, { "store", true, false } },
            { "VPN_ENABLE_KILL_SWITCH false", "VPN_ENABLE_KILL_SWITCH true", "VPN_ENABLE_KILL_SWITCH false" } },
        // No table and no tunnel: nothing to tell until the connect, which carries it.
        LocalNetworkSendCase { "ChangedWithoutKillSwitchOrTunnel", false, false,
            { { "store", false, true }, { "connect" } }, { "VPN_CONNECT", "VPN_DISABLE_KILL_SWITCH true" } },
        LocalNetworkSendCase { "ChangedWhileConnected", false, false,
            { { "connect" }, { "store", false, true }, { "store", false, false } },
            { "VPN_CONNECT", "VPN_DISABLE_KILL_SWITCH false", "VPN_DISABLE_KILL_SWITCH true",
                "VPN_DISABLE_KILL_SWITCH false" } },
        LocalNetworkSendCase {
            "OtherSettingsSendNothing", true, true, { { "select" } }, { "VPN_ENABLE_KILL_SWITCH true" } },
        // Once the daemon heard the switch on, turning it off reaches it without a tunnel too.
        LocalNetworkSendCase { "KillSwitchTurnedOffWithoutATunnel", true, true, { { "store", false, true } },
            { "VPN_ENABLE_KILL_SWITCH true", "VPN_DISABLE_KILL_SWITCH true" } }),
    [](const auto& info) { return std::string(info.param.name); });

// Connects that the layer refuses without sending anything.
struct RefusalCase {
    const char* name;
    bool ready;
    bool connectedFirst;
    bool ikev2;
    QString error;
};

class DaemonVPNLayerRefusalTest : public DaemonVPNLayerTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(DaemonVPNLayerRefusalTest, NothingIsSent)
{
    const RefusalCase& c = GetParam();
    if (c.ready) {
        ready();
    }
    if (c.connectedFirst) {
        connectAndConfirm();
    }
    const int sentBefore = received(c.connectedFirst ? 2 : 0).size();
    const Status statusBefore = layer.getStatus();
    LayerRecorder recorder(layer);

    layer.connectToVPN(account,
        c.ikev2 ? SampleRecords::ikev2Configuration(QStringLiteral("nl-1"))
                : SampleRecords::openVPNConfiguration(QStringLiteral("de-2")));
    EXPECT_EQ(recorder.lines(), QStringList({ QStringLiteral("error: ") + c.error }));
    EXPECT_EQ(layer.getStatus(), statusBefore);
    if (c.ready) {
        // The login command marks the end of what the daemon has been sent.
        connection.sendLogin();
        EXPECT_EQ(received(sentBefore + 1).mid(sentBefore), QStringList({ "VPN_LOGIN" }));
    } else {
        ready();
        QTest::qWait(100);
        EXPECT_TRUE(commands.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DaemonVPNLayerRefusalTest,
    ::testing::Values(RefusalCase { "BeforeReady", false, false, false, "Cannot connect to the local service" },
        RefusalCase { "AlreadyConnected", true, true, false, "Already connected to VPN" },
        RefusalCase { "IKEv2Entry", true, false, true, "Configuration requires subscription" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaemonVPNLayerTest, DaemonGoingAwayLeavesTheLayerUnknown)
{
    ready();
    connectAndConfirm();
    LayerRecorder recorder(layer);
    daemon.reset();
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("error: The local service closed the connection")));
    // The status goes first; every error of the connection follows it unchanged.
    ASSERT_FALSE(recorder.lines().isEmpty());
    EXPECT_EQ(recorder.lines().first(), statusLine(Status::Unknown));
    for (const QString& line : recorder.lines().mid(1)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("error: "))) << line.toStdString();
    }
    EXPECT_EQ(layer.getStatus(), BaseVPNLayer::Unknown);

    recorder.clear();
    layer.disconnectFromVPN();
    EXPECT_EQ(recorder.lines(), QStringList({ "error: Cannot connect to the local service" }));
}

} // namespace
