// The controller over a scripted daemon, which sends exactly the notifications a test names, with
// a free account (checked and allowed without network traffic): the choice of the configuration,
// the statistics record, disabling, and the commands that pass straight to the daemon.
#include "ClientImpl.h"
#include "ControllerRecorder.h"

#include "../ipc/ScriptedDaemon.h"

#include "core/SettingsManager.h"
#include "ipc/DaemonEndpoint.h"
#include "models/EventsListModel.h"
#include "network/NetworkManager.h"
#include "network/NetworkManagerQA.h"

#include "SampleRecords.h"
#include "TemporarySettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

QString statusLine(ClientImpl::Status status)
{
    return ControllerRecorder::statusLine(status);
}

class ClientImplScriptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporarySettings.isValid());
        // Nothing of this test may reach the network: an unexpected request fails loudly.
        NetworkManagerQA::enable();
        settings = std::make_unique<SettingsManager>();
        settings->storeProviderModel(SampleRecords::provider());
        settings->storeAccountModel(SampleRecords::freeAccount());
        settings->storeConfigurationListModel(
            std::vector<ConfigurationModel> { SampleRecords::openVPNConfiguration(QStringLiteral("a-1")),
                SampleRecords::openVPNConfiguration(QStringLiteral("b-2")) });
        QObject::connect(daemon.get(), &ScriptedDaemon::commandReceived, daemon.get(),
            [this](const QVariantMap& command) { commands << command; });
        client = std::make_unique<ClientImpl>(suffix, ::geteuid(), &network, settings.get(), &events, nullptr, clock());
        recorder = std::make_unique<ControllerRecorder>(*client, events);
        ASSERT_TRUE(daemon->waitForClient());
        notify(
            DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, ProviderModel::version } });
        ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Idle)));
        recorder->clear();
    }
    // The controller's clock: the real one, unless a test moves its own.
    virtual ClientImpl::Clock clock() { return &QDateTime::currentDateTimeUtc; }

    void TearDown() override
    {
        recorder.reset();
        client.reset();
        settings.reset();
        NetworkManagerQA::enable();
        NetworkManagerQA::disable();
    }

    void notify(const QString& type, QVariantMap keys = {})
    {
        keys.insert(DaemonEndpoint::notificationVPNUidKey, QStringLiteral("a-1"));
        daemon->sendNotification(type, keys);
    }
    // Sends a traffic report and waits until the controller has handled it: a message sent after
    // it on the same stream marks that point.
    void statistics(qulonglong recv, qulonglong sent)
    {
        static int marker = 0;
        const QString text = QStringLiteral("marker %1").arg(++marker);
        notify(DaemonEndpoint::notificationVPNStatistics,
            { { DaemonEndpoint::notificationRecvDeltaKey, recv }, { DaemonEndpoint::notificationSentDeltaKey, sent } });
        notify(DaemonEndpoint::notificationVPNMessage, { { DaemonEndpoint::notificationMessageKey, text } });
        EXPECT_TRUE(recorder->waitFor(QStringLiteral("event message: ") + text));
    }
    // The command names the daemon has read, once it has read `count` of them.
    QStringList received(int count)
    {
        static_cast<void>(QTest::qWaitFor([this, count] { return commands.size() >= count; }, 5000));
        QStringList names;
        for (const QVariantMap& command : commands) {
            names << command.value(QStringLiteral("command")).toString();
        }
        return names;
    }
    QString connectedUid() const
    {
        for (const QVariantMap& command : commands) {
            if (command.value(QStringLiteral("command")) == QStringLiteral("VPN_CONNECT")) {
                return command.value(QStringLiteral("configuration")).toMap().value(QStringLiteral("uid")).toString();
            }
        }
        return {};
    }
    void connectAndConfirm()
    {
        client->connectToVPN();
        ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Connecting)));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !connectedUid().isEmpty(); }, 5000));
        notify(DaemonEndpoint::notificationVPNConnected);
        ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Connected)));
    }

    const QString suffix = uniqueNameSuffix();
    TemporarySettings temporarySettings;
    std::unique_ptr<ScriptedDaemon> daemon = std::make_unique<ScriptedDaemon>(suffix);
    QList<QVariantMap> commands;
    NetworkManager network;
    std::unique_ptr<SettingsManager> settings;
    EventsListModel events;
    std::unique_ptr<ClientImpl> client;
    std::unique_ptr<ControllerRecorder> recorder;
};

// Which entry a connect takes: the selected one while it is available, else the first.
struct ChoiceCase {
    const char* name;
    std::optional<QString> selected;
    QString expected;
};

class ConfigurationChoiceTest : public ClientImplScriptedTest, public ::testing::WithParamInterface<ChoiceCase> { };

TEST_P(ConfigurationChoiceTest, ConnectsTheChosenEntry)
{
    if (GetParam().selected) {
        settings->storeSettingsModel(SettingsModel::create(GetParam().selected, std::nullopt, false, std::nullopt));
    }
    client->connectToVPN();
    EXPECT_EQ(received(2), QStringList({ "VPN_CONNECT", "VPN_DISABLE_KILL_SWITCH" }));
    EXPECT_EQ(connectedUid(), GetParam().expected);
    EXPECT_EQ(client->getConfigurationName(), QStringLiteral("Server ") + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationChoiceTest,
    ::testing::Values(ChoiceCase { "NothingSelected", std::nullopt, QStringLiteral("a-1") },
        ChoiceCase { "SelectedAvailable", QStringLiteral("b-2"), QStringLiteral("b-2") },
        ChoiceCase { "SelectedGone", QStringLiteral("c-3"), QStringLiteral("a-1") },
        ChoiceCase { "LetterCaseCounts", QStringLiteral("B-2"), QStringLiteral("a-1") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientImplScriptedTest, WithoutConfigurationsTheConnectIsAnError)
{
    settings->storeConfigurationListModel(std::nullopt);
    client->connectToVPN();
    EXPECT_EQ(recorder->lines(),
        QStringList(
            { "event error: There is no active VPN configuration", "error: There is no active VPN configuration" }));
    EXPECT_EQ(client->getStatus(), ClientImpl::Idle);
    client->login();
    EXPECT_EQ(received(1), QStringList({ "VPN_LOGIN" }));
}

// The stored statistics record and what the reports must make of it.
struct StatisticsCase {
    const char* name;
    bool hasTime;
    bool hasData;
};

class StatisticsTest : public ClientImplScriptedTest, public ::testing::WithParamInterface<StatisticsCase> {
protected:
    std::optional<VPNStatisticsEntryModel> timeEntry() { return settings->fetchVPNStatisticsModel()->getTime(); }
    std::optional<VPNStatisticsEntryModel> dataEntry() { return settings->fetchVPNStatisticsModel()->getData(); }
};

TEST_P(StatisticsTest, ReportsAddTrafficAndConnectedSeconds)
{
    const auto initialTime = VPNStatisticsEntryModel::create(3600, 100, 5);
    const auto initialData = VPNStatisticsEntryModel::create(1000000, 2000, 7);
    settings->storeVPNStatisticsModel(VPNStatisticsModel::create(
        GetParam().hasTime ? initialTime : std::nullopt, GetParam().hasData ? initialData : std::nullopt));
    const auto expectTime = [this](quint64 accumulator) {
        if (GetParam().hasTime) {
            EXPECT_EQ(timeEntry(), VPNStatisticsEntryModel::create(3600, 100, accumulator));
        } else {
            EXPECT_EQ(timeEntry(), std::nullopt);
        }
    };
    const auto expectData = [this](quint64 accumulator) {
        if (GetParam().hasData) {
            EXPECT_EQ(dataEntry(), VPNStatisticsEntryModel::create(1000000, 2000, accumulator));
        } else {
            EXPECT_EQ(dataEntry(), std::nullopt);
        }
    };

    // Traffic counts while connecting; time does not.
    client->connectToVPN();
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Connecting)));
    statistics(100, 50);
    expectData(157);
    expectTime(5);
    statistics(1, 1);
    expectTime(5);

    notify(DaemonEndpoint::notificationVPNConnected);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Connected)));
    statistics(1, 2);
    expectData(162);
    expectTime(5);

    // Over a second later one second is added, and a second report at once adds nothing more.
    QTest::qWait(1100);
    statistics(10, 20);
    expectTime(6);
    statistics(0, 0);
    expectTime(6);
    expectData(192);

    // While the tunnel goes down only traffic counts, and nothing at all once it is down.
    client->disconnectFromVPN();
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Disconnecting)));
    QTest::qWait(1100);
    statistics(1, 0);
    expectTime(6);
    expectData(193);
    notify(DaemonEndpoint::notificationVPNDisconnected);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Idle)));
    QTest::qWait(1100);
    statistics(1, 0);
    expectTime(6);
    expectData(194);
}

INSTANTIATE_TEST_SUITE_P(Records, StatisticsTest,
    ::testing::Values(StatisticsCase { "TimeAndData", true, true }, StatisticsCase { "TimeOnly", true, false },
        StatisticsCase { "DataOnly", false, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientImplScriptedTest, WithoutARecordReportsStoreNothing)
{
    connectAndConfirm();
    statistics(10, 10);
    EXPECT_EQ(settings->fetchVPNStatisticsModel(), std::nullopt);
}

TEST_F(ClientImplScriptedTest, DisableWhileConnectedDisconnectsAndRefusesConnects)
{
    connectAndConfirm();
    QSignalSpy disabledChanged(client.get(), &ClientImpl::disabledChanged);
    client->disable();
    EXPECT_TRUE(client->isDisabled());
    EXPECT_EQ(disabledChanged.count(), 1);
    EXPECT_EQ(client->getStatus(), ClientImpl::Disconnecting);
    EXPECT_EQ(received(3).last(), QStringLiteral("VPN_DISCONNECT"));
    client->disable();
    EXPECT_EQ(disabledChanged.count(), 1);

    notify(DaemonEndpoint::notificationVPNDisconnected);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Idle)));
    const int sent = commands.size();
    client->connectToVPN();
    client->login();
    EXPECT_EQ(received(sent + 1).mid(sent), QStringList({ "VPN_LOGIN" }));
}

TEST_F(ClientImplScriptedTest, ConnectionThatComesUpAfterDisableIsDropped)
{
    client->connectToVPN();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !connectedUid().isEmpty(); }, 5000));
    client->disable();
    EXPECT_EQ(client->getStatus(), ClientImpl::Connecting);
    notify(DaemonEndpoint::notificationVPNConnected);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Connected)));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received(0).contains(QStringLiteral("VPN_DISCONNECT")); }, 5000));
    // Dropped after a short delay (100 ms), not at once.
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_EQ(client->getStatus(), ClientImpl::Disconnecting);
}

TEST_F(ClientImplScriptedTest, FailedAttemptIsNoDisconnection)
{
    QSignalSpy disconnected(client.get(), &ClientImpl::vpnDisconnected);
    QSignalSpy information(client.get(), &ClientImpl::vpnInformation);
    client->connectToVPN();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !connectedUid().isEmpty(); }, 5000));
    notify(DaemonEndpoint::notificationVPNInformation,
        { { DaemonEndpoint::notificationServerIPKey, QStringLiteral("192.0.2.7") } });
    notify(DaemonEndpoint::notificationVPNError,
        { { DaemonEndpoint::notificationErrorKey, QStringLiteral("AUTH_FAILED") },
            { DaemonEndpoint::notificationIsAuthErrorKey, true } });
    notify(DaemonEndpoint::notificationVPNDisconnected);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Idle)));
    EXPECT_EQ(disconnected.count(), 0);
    ASSERT_EQ(information.count(), 1);
    EXPECT_EQ(information.at(0), QVariantList({ QStringLiteral("a-1"), QStringLiteral("192.0.2.7") }));
    EXPECT_EQ(recorder->only({ QStringLiteral("event"), QStringLiteral("auth error"), QStringLiteral("status") }),
        QStringList({ statusLine(ClientImpl::Connecting), "event message: Verifying account",
            "event message: Connecting to Server a-1", "event error: AUTH_FAILED", "auth error: AUTH_FAILED",
            "event result: Disconnected from Server a-1", statusLine(ClientImpl::Idle) }));
}

// The daemon could not put its kill switch in place: the user must see it, whatever the tunnel does,
// and the tunnel's status is not the kill switch's to change.
TEST_F(ClientImplScriptedTest, KillSwitchThatCannotBeAppliedIsShownAsAnError)
{
    connectAndConfirm();
    recorder->clear();
    daemon->sendNotification(DaemonEndpoint::notificationVPNError,
        { { DaemonEndpoint::notificationVPNUidKey, QString() },
            { DaemonEndpoint::notificationErrorKey, QStringLiteral("Kill switch could not be applied") },
            { DaemonEndpoint::notificationIsAuthErrorKey, false } });
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("error: Kill switch could not be applied")));
    EXPECT_EQ(recorder->only({ QStringLiteral("event"), QStringLiteral("error"), QStringLiteral("status") }),
        QStringList({ "event error: Kill switch could not be applied", "error: Kill switch could not be applied" }));
    EXPECT_EQ(client->getStatus(), ClientImpl::Connected);
}

// An error while the daemon is away is shown once; any change of the daemon connection lets the
// next one through again.
TEST_F(ClientImplScriptedTest, ErrorLatchHoldsUntilTheDaemonConnectionChanges)
{
    const auto ready = [this](const QString& version) {
        daemon->sendNotification(
            DaemonEndpoint::notificationReady, { { DaemonEndpoint::notificationVersionKey, version } });
    };
    const QString shown = QStringLiteral("error: Unsupported the protocol version");
    ready(QStringLiteral("0.0.1"));
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Unavailable)));
    ready(QStringLiteral("0.0.2"));
    ready(ProviderModel::version);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Idle)));
    EXPECT_EQ(recorder->count(shown), 1);

    ready(QStringLiteral("0.0.3"));
    EXPECT_TRUE(recorder->waitFor(shown, 5000, 2));
    EXPECT_EQ(recorder->only({ QStringLiteral("status"), QStringLiteral("error") }),
        QStringList({ statusLine(ClientImpl::Unavailable), shown, statusLine(ClientImpl::Idle),
            statusLine(ClientImpl::Unavailable), shown }));
}

// A tunnel that the daemon restores: the controller says so and says when it is back, and that is
// all. No account check, no connect command, no second "connected" for the modules.
TEST_F(ClientImplScriptedTest, RestoreIsReportedAndChangesNothingElse)
{
    connectAndConfirm();
    // Everything the connect sent (the kill switch follows the remembered entry too) has arrived
    // once a login command after it has.
    client->login();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received(0).contains(QStringLiteral("VPN_LOGIN")); }, 5000));
    const int sent = commands.size();
    recorder->clear();
    notify(DaemonEndpoint::notificationVPNReconnecting);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Reconnecting)));
    EXPECT_EQ(client->getStatus(), ClientImpl::Reconnecting);
    notify(DaemonEndpoint::notificationVPNReconnected);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Connected)));
    EXPECT_EQ(recorder->lines(),
        QStringList({ "event result: Reconnecting to Server a-1", statusLine(ClientImpl::Reconnecting),
            "event result: Connected to Server a-1", statusLine(ClientImpl::Connected) }));
    // The login command marks the end of what the daemon has been sent.
    client->login();
    EXPECT_EQ(received(sent + 1).mid(sent), QStringList({ "VPN_LOGIN" }));
}

// A notification that this client does not know (one of a later daemon) changes nothing: the way
// a client of an earlier version treats VPN_RECONNECTING and VPN_RECONNECTED.
TEST_F(ClientImplScriptedTest, UnknownNotificationLeavesTheConnectionAsItIs)
{
    connectAndConfirm();
    recorder->clear();
    notify(QStringLiteral("VPN_HIBERNATING"));
    notify(DaemonEndpoint::notificationVPNMessage, { { DaemonEndpoint::notificationMessageKey, QStringLiteral("m") } });
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("event message: m")));
    EXPECT_EQ(recorder->lines(), QStringList({ "event message: m" }));
    EXPECT_EQ(client->getStatus(), ClientImpl::Connected);
}

// The ends of a restore that does not come back. "disconnect" is the user's disconnect; every other
// step is a notification of the daemon.
struct RestoreEndCase {
    const char* name;
    QStringList steps;
    QStringList expected;
};

class RestoreEndTest : public ClientImplScriptedTest, public ::testing::WithParamInterface<RestoreEndCase> { };

TEST_P(RestoreEndTest, EndsInIdleAsADisconnection)
{
    connectAndConfirm();
    notify(DaemonEndpoint::notificationVPNReconnecting);
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Reconnecting)));
    recorder->clear();
    for (const QString& step : GetParam().steps) {
        if (step == QLatin1String("disconnect")) {
            client->disconnectFromVPN();
        } else {
            notify(step);
        }
    }
    ASSERT_TRUE(recorder->waitFor(statusLine(ClientImpl::Idle)));
    EXPECT_EQ(recorder->lines(), GetParam().expected);
    if (GetParam().steps.contains(QStringLiteral("disconnect"))) {
        EXPECT_EQ(received(3).last(), QStringLiteral("VPN_DISCONNECT"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreEndTest,
    ::testing::Values(RestoreEndCase { "UserDisconnects", { "disconnect", "VPN_DISCONNECTING", "VPN_DISCONNECTED" },
                          { statusLine(ClientImpl::Disconnecting), "event result: Disconnected from Server a-1",
                              statusLine(ClientImpl::Idle), "disconnected: Server a-1" } },
        RestoreEndCase { "DaemonGivesUp", { "VPN_DISCONNECTED" },
            { "event result: Disconnected from Server a-1", statusLine(ClientImpl::Idle),
                "disconnected: Server a-1" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The controller over a clock that the test moves: connected time through a restore.
class RestoreStatisticsTest : public ClientImplScriptedTest {
protected:
    ClientImpl::Clock clock() override
    {
        return [this] { return now; };
    }
    void advance(int seconds) { now = now.addSecs(seconds); }
    std::optional<VPNStatisticsEntryModel> timeEntry() { return settings->fetchVPNStatisticsModel()->getTime(); }
    std::optional<VPNStatisticsEntryModel> dataEntry() { return settings->fetchVPNStatisticsModel()->getData(); }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

// One step of a session: the daemon's notification (none: only a report), then the seconds that
// pass, then a traffic report of 10 bytes, after which the time entry must hold `seconds`.
struct SessionStep {
    QString notification;
    int elapsed;
    quint64 seconds;
};

struct RestoreStatisticsCase {
    const char* name;
    std::vector<SessionStep> steps;
    quint64 bytes;
};

class RestoreStatisticsTableTest : public RestoreStatisticsTest,
                                   public ::testing::WithParamInterface<RestoreStatisticsCase> { };

TEST_P(RestoreStatisticsTableTest, TimeAndTrafficGoOnThroughTheRestore)
{
    settings->storeVPNStatisticsModel(VPNStatisticsModel::create(
        VPNStatisticsEntryModel::create(3600, 100, 0), VPNStatisticsEntryModel::create(1000000, 2000, 0)));
    connectAndConfirm();
    for (const SessionStep& step : GetParam().steps) {
        if (!step.notification.isEmpty()) {
            notify(step.notification);
        }
        advance(step.elapsed);
        statistics(4, 6);
        EXPECT_EQ(timeEntry(), VPNStatisticsEntryModel::create(3600, 100, step.seconds))
            << step.notification.toStdString() << " +" << step.elapsed;
    }
    EXPECT_EQ(dataEntry(), VPNStatisticsEntryModel::create(1000000, 2000, GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreStatisticsTableTest,
    ::testing::Values(
        RestoreStatisticsCase { "Restored",
            { { {}, 5, 5 }, { "VPN_RECONNECTING", 3, 8 }, { "VPN_RECONNECTED", 2, 10 }, { {}, 4, 14 } }, 40 },
        // Restored without a report in between: the seconds of the restore still count.
        RestoreStatisticsCase { "RestoredBetweenReports",
            { { {}, 5, 5 }, { "VPN_RECONNECTING", 0, 5 }, { "VPN_RECONNECTED", 7, 12 } }, 30 },
        RestoreStatisticsCase { "DroppedDuringRestore",
            { { {}, 5, 5 }, { "VPN_RECONNECTING", 3, 8 }, { "VPN_DISCONNECTED", 6, 8 }, { {}, 6, 8 } }, 40 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientImplScriptedTest, LogoutTellsTheDaemon)
{
    client->logout();
    EXPECT_EQ(received(1), QStringList({ "VPN_LOGOUT" }));
    EXPECT_EQ(client->getConnectedTime(), QString());
    EXPECT_EQ(client->getIPAddress(), QString());
}

} // namespace
