// The controller with its whole layer chain against the real peers: the stand-in web API over
// HTTPS and the daemon program with its simulated engine. What the controller reports is checked
// in order; what reached the daemon is read from the daemon's own log.
#include "ClientImpl.h"
#include "ControllerRecorder.h"

#include "core/SettingsManager.h"
#include "models/EventsListModel.h"
#include "network/NetworkManager.h"
#include "requests/LoginRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/UpdateRequest.h"
#include "vpn/AutoConnectVPNLayer.h"

#include "LogCapture.h"
#include "SignalWait.h"
#include "SimulatedDaemon.h"
#include "StandinEnvironment.h"
#include "TemporarySettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

StandinProcess*& standin = StandinEnvironment::instance;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandinEnvironment);

using Status = ClientImpl::Status;

QString statusLine(Status status)
{
    return ControllerRecorder::statusLine(status);
}

const QString cannotConnect = QStringLiteral("Cannot connect to the local service");
const QString notAuthorized = QStringLiteral("Not authorized to connect to VPN service");

class ClientImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporarySettings.isValid());
        ASSERT_NE(standin, nullptr);
        ASSERT_TRUE(standin->isRunning());
        ASSERT_TRUE(standin->reset());
        ASSERT_TRUE(standin->settings({ { QStringLiteral("device_status"), QStringLiteral("enabled") } }));
        ASSERT_TRUE(setDemoPlan({ { QStringLiteral("datautilized"), QStringLiteral("0") },
            { QStringLiteral("timeutilized"), QStringLiteral("0") } }));
        settings = std::make_unique<SettingsManager>();
        signInToTheStandin();
    }

    // Provisions this installation, signs in with the demo account and fetches the server list,
    // as the application does before the user can press connect.
    void signInToTheStandin()
    {
        ProvisionRequest provision(&network, settings.get(), nullptr);
        ASSERT_TRUE(finish(provision));
        const AccountModel demo = emailAccount(StandinProcess::demoEmail, StandinProcess::demoPassword);
        LoginRequest login(&network, settings.get(), demo, nullptr);
        QSignalSpy valid(&login, &LoginRequest::accountValid);
        login.execute();
        ASSERT_TRUE(valid.wait(20000));
        UpdateRequest update(&network, settings.get(), nullptr);
        ASSERT_TRUE(finish(update));
        const auto available = settings->fetchAvailableConfigurationsListModel();
        ASSERT_TRUE(available.has_value());
        firstUid = available->first()->getUid();
        firstName = available->first()->getName();
    }

    static bool finish(BaseRequest& request)
    {
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        SignalWait::any({ &completed, &failed }, 20000);
        return !completed.isEmpty();
    }

    static AccountModel emailAccount(const QString& email, const QString& password)
    {
        return *AccountModel::create(*AccountOnlineModel::create(
            *AccountEmailInteractiveModel::create(email, password), std::nullopt, std::nullopt, std::nullopt));
    }

    static bool setDemoPlan(const QMap<QString, QString>& fields)
    {
        QMap<QString, QString> params = fields;
        params.insert(QStringLiteral("email"), StandinProcess::demoEmail);
        QUrl url = standin->origin();
        url.setPath(QStringLiteral("/_control/account"));
        return standin->request("POST", url, params).status == 200;
    }

    std::unique_ptr<ClientImpl> startClient()
    {
        return std::make_unique<ClientImpl>(
            daemon.nameSuffix(), SimulatedDaemon::daemonUid(), &network, settings.get(), &events, nullptr);
    }

    // Starts the daemon and a controller and waits until the controller sees the daemon ready.
    std::unique_ptr<ClientImpl> startDaemonAndClient()
    {
        EXPECT_TRUE(daemon.start());
        auto client = startClient();
        EXPECT_TRUE(QTest::qWaitFor([&client] { return client->getStatus() == ClientImpl::Idle; }, 10000));
        return client;
    }

    // Connects and waits for the tunnel; the recorder is cleared afterwards.
    static void connectAndWait(ClientImpl& client, ControllerRecorder& recorder)
    {
        client.connectToVPN();
        ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Connected)));
        recorder.clear();
    }

    std::optional<QString> rememberedConfiguration()
    {
        const auto record = settings->fetchSettingsModel();
        return record ? record->getConnectedConfiguration() : std::nullopt;
    }

    int daemonReceived(const QString& text) { return QString::fromUtf8(daemon.output()).count(text); }
    // Runs the event loop (which sends what the controller wrote) until the daemon has logged the
    // text `times` times in all.
    bool waitForDaemon(const QString& text, int times = 1)
    {
        return QTest::qWaitFor([this, &text, times] { return daemonReceived(text) >= times; }, 10000);
    }
    // Ends a controller as the application's exit does, and waits until the daemon has seen it go,
    // since the daemon serves one client at a time.
    void quitClient(std::unique_ptr<ClientImpl>& client)
    {
        const int gone = daemonReceived(QStringLiteral("Client disconnected"));
        client.reset();
        EXPECT_TRUE(waitForDaemon(QStringLiteral("Client disconnected"), gone + 1));
    }
    QString connectCommand() const { return QStringLiteral("VPN_CONNECT('%1', ...) received").arg(firstUid); }

    TemporarySettings temporarySettings;
    NetworkManager network;
    std::unique_ptr<SettingsManager> settings;
    EventsListModel events;
    SimulatedDaemon daemon;
    QString firstUid;
    QString firstName;
};

TEST_F(ClientImplTest, ConnectAndDisconnectReachTheDaemon)
{
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);
    QSignalSpy connected(client.get(), &ClientImpl::vpnConnected);
    QSignalSpy disconnected(client.get(), &ClientImpl::vpnDisconnected);

    client->connectToVPN();
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("connected: ") + firstName));
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(ClientImpl::Connecting), QStringLiteral("event message: Verifying account"),
            QStringLiteral("event message: Connecting to ") + firstName,
            QStringLiteral("event result: Connected to ") + firstName, statusLine(ClientImpl::Connected),
            QStringLiteral("connected: ") + firstName }));
    EXPECT_EQ(client->getConfigurationName(), firstName);
    EXPECT_EQ(rememberedConfiguration(), firstUid);
    EXPECT_EQ(daemonReceived(connectCommand()), 1);
    // The kill switch follows the setting (off) after the connect.
    EXPECT_GE(daemonReceived(QStringLiteral("VPN_DISABLE_KILL_SWITCH received")), 1);
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_ENABLE_KILL_SWITCH")), 0);

    recorder.clear();
    client->disconnectFromVPN();
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("disconnected: ") + firstName));
    EXPECT_EQ(recorder.lines(),
        QStringList(
            { statusLine(ClientImpl::Disconnecting), QStringLiteral("event result: Disconnected from ") + firstName,
                statusLine(ClientImpl::Idle), QStringLiteral("disconnected: ") + firstName }));
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(rememberedConfiguration(), std::nullopt);
    EXPECT_TRUE(waitForDaemon(QStringLiteral("VPN_DISCONNECT received")));
}

TEST_F(ClientImplTest, KillSwitchSettingIsSentWhileConnected)
{
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);
    // Before the first connect a change of the setting sends nothing; the login command marks the
    // end of what the daemon has been sent.
    settings->storeSettingsModel(SettingsModel::create(std::nullopt, std::nullopt, true, std::nullopt));
    client->login();
    ASSERT_TRUE(waitForDaemon(QStringLiteral("VPN_LOGIN received")));
    EXPECT_EQ(daemonReceived(QStringLiteral("KILL_SWITCH")), 0);

    // After the connect, and again when the connected entry is remembered in the settings.
    connectAndWait(*client, recorder);
    EXPECT_TRUE(waitForDaemon(QStringLiteral("VPN_ENABLE_KILL_SWITCH("), 2));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_DISABLE_KILL_SWITCH")), 0);

    settings->storeSettingsModel(SettingsModel::create(std::nullopt, firstUid, false, std::nullopt));
    EXPECT_TRUE(waitForDaemon(QStringLiteral("VPN_DISABLE_KILL_SWITCH received")));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_ENABLE_KILL_SWITCH(")), 2);
}

// Where the attempt is when the user disconnects: the account check or the connect request.
struct CancelCase {
    const char* name;
    const char* stalledPath;
};

class ClientImplCancelTest : public ClientImplTest, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(ClientImplCancelTest, DisconnectCancelsTheRunningRequest)
{
    const QString path = QString::fromLatin1(GetParam().stalledPath);
    const int stallSeconds = 1;
    ASSERT_TRUE(standin->fault(path, { { QStringLiteral("stall_seconds"), QString::number(stallSeconds) } }));
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);

    client->connectToVPN();
    ASSERT_TRUE(QTest::qWaitFor([&path] { return !standin->received(path).isEmpty(); }, 10000));
    recorder.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    client->disconnectFromVPN();
    EXPECT_TRUE(recorder.lines().isEmpty()) << recorder.lines().join('\n').toStdString();
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Idle)));
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(ClientImpl::Cancelling),
            QStringLiteral("event result: Cancelled connecting to ") + firstName, statusLine(ClientImpl::Idle) }));

    // The stalled reply comes in late and changes nothing; the daemon never heard of the attempt.
    QTest::qWait(stallSeconds * 1000 + 300);
    EXPECT_EQ(client->getStatus(), ClientImpl::Idle);
    EXPECT_EQ(recorder.lines().size(), 3);
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), 0);
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_DISCONNECT received")), 0);

    // The next attempt goes through.
    recorder.clear();
    client->connectToVPN();
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Connected)));
    EXPECT_EQ(daemonReceived(connectCommand()), 1);
}

INSTANTIATE_TEST_SUITE_P(Requests, ClientImplCancelTest,
    ::testing::Values(
        CancelCase { "AccountCheck", "/account-api/account" }, CancelCase { "ConnectRequest", "/account-api/connect" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientImplTest, InvalidAccountIsReportedThenIdleThenSignalled)
{
    settings->storeAccountModel(emailAccount(StandinProcess::demoEmail, QStringLiteral("not-the-password")));
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);
    QSignalSpy invalid(client.get(), &ClientImpl::accountIsInvalid);

    client->connectToVPN();
    ASSERT_TRUE(invalid.wait(20000));
    QTest::qWait(100); // no cancellation may follow
    const QStringList lines = recorder.lines();
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(0), statusLine(ClientImpl::Connecting));
    EXPECT_EQ(lines.at(1), QStringLiteral("event message: Verifying account"));
    ASSERT_TRUE(lines.at(2).startsWith(QStringLiteral("event error: "))) << lines.at(2).toStdString();
    const QString error = lines.at(2).mid(QStringLiteral("event error: ").size());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(lines.mid(3),
        QStringList(
            { QStringLiteral("error: ") + error, statusLine(ClientImpl::Idle), QStringLiteral("accountIsInvalid") }));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), 0);
}

TEST_F(ClientImplTest, NetworkFailureAfterTheRetriesEndsIdle)
{
    ASSERT_TRUE(standin->fault(QStringLiteral("/account-api/account"),
        { { QStringLiteral("status"), QStringLiteral("503") }, { QStringLiteral("count"), QStringLiteral("3") } }));
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);

    client->connectToVPN();
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Idle), 20000));
    QTest::qWait(100);
    const QStringList lines = recorder.lines();
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(0), statusLine(ClientImpl::Connecting));
    ASSERT_TRUE(lines.at(2).startsWith(QStringLiteral("event error: ")));
    EXPECT_EQ(lines.at(3), QStringLiteral("error: ") + lines.at(2).mid(QStringLiteral("event error: ").size()));
    EXPECT_EQ(lines.at(4), statusLine(ClientImpl::Idle));
    EXPECT_EQ(standin->received(QStringLiteral("/account-api/account")).size(), 3);
    EXPECT_TRUE(standin->received(QStringLiteral("/account-api/connect")).isEmpty());
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), 0);
}

TEST_F(ClientImplTest, CustomRefusalEndsIdleBeforeTheDialog)
{
    ASSERT_TRUE(setDemoPlan({ { QStringLiteral("datalimit"), QStringLiteral("1000") },
        { QStringLiteral("datautilized"), QStringLiteral("1000") } }));
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);

    client->connectToVPN();
    ASSERT_TRUE(
        QTest::qWaitFor([&recorder] { return !recorder.only({ QStringLiteral("custom error") }).isEmpty(); }, 20000));
    QTest::qWait(100);
    const QString website = standin->website().toString();
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(ClientImpl::Connecting), QStringLiteral("event message: Verifying account"),
            statusLine(ClientImpl::Idle), QStringLiteral("event error: Connection interrupted"),
            QStringLiteral(
                "custom error: Data limit reached | You have used all data of your plan. | Subscribe,Close | ")
                + website + QStringLiteral("/subscribe,close") }));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), 0);
}

TEST_F(ClientImplTest, DisabledProviderRefusesTheConnect)
{
    settings->storeProviderModel(ProviderModel::create(QStringLiteral("node-1"), QStringLiteral("disabled")));
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);

    client->connectToVPN();
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Idle), 20000));
    QTest::qWait(100);
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(ClientImpl::Connecting), QStringLiteral("event message: Verifying account"),
            QStringLiteral("event error: ") + notAuthorized, QStringLiteral("error: ") + notAuthorized,
            statusLine(ClientImpl::Idle) }));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), 0);
}

TEST_F(ClientImplTest, ProviderDisabledWhileConnectedAbortsOnce)
{
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);
    auto* top = client->findChild<AutoConnectVPNLayer*>();
    ASSERT_NE(top, nullptr);
    QSignalSpy aborts(top, &BaseVPNLayer::abortConnection);
    connectAndWait(*client, recorder);

    // The service disables this installation: the next update stores the new status.
    ASSERT_TRUE(standin->settings({ { QStringLiteral("device_status"), QStringLiteral("disabled") } }));
    QSignalSpy settingsWritten(settings.get(), &SettingsManager::settingsModelChanged);
    UpdateRequest update(&network, settings.get(), nullptr);
    ASSERT_TRUE(finish(update));
    ASSERT_FALSE(settings->fetchProviderModel()->isEnabled());

    ASSERT_TRUE(recorder.waitFor(QStringLiteral("disconnected: ") + firstName));
    EXPECT_EQ(aborts.count(), 1);
    EXPECT_EQ(recorder.count(QStringLiteral("error: ") + notAuthorized), 1);
    EXPECT_EQ(recorder.only({ QStringLiteral("status"), QStringLiteral("error") }),
        QStringList({ QStringLiteral("error: ") + notAuthorized, statusLine(ClientImpl::Disconnecting),
            statusLine(ClientImpl::Idle) }));
    // One disconnect: one rewrite of the settings record (whose kill-switch command goes out just
    // before the disconnect) and one command to the daemon; a second disconnect would come too by now.
    EXPECT_TRUE(waitForDaemon(QStringLiteral("VPN_DISCONNECT received")));
    QTest::qWait(300);
    EXPECT_EQ(settingsWritten.count(), 1);
    const QString output = QString::fromUtf8(daemon.output());
    const QString afterDisconnect = output.mid(output.indexOf(QStringLiteral("VPN_DISCONNECT received")));
    EXPECT_EQ(afterDisconnect.count(QStringLiteral("VPN_DISCONNECT received")), 1);
    EXPECT_EQ(afterDisconnect.count(QStringLiteral("KILL_SWITCH")), 0) << afterDisconnect.toStdString();
    // Idle again: a further change of the record changes nothing.
    settings->storeProviderModel(settings->fetchProviderModel());
    EXPECT_EQ(aborts.count(), 1);
}

TEST_F(ClientImplTest, ConnectBeforeTheDaemonIsReadySendsNothing)
{
    // No daemon yet: the controller reports the missing service once.
    auto client = startClient();
    ControllerRecorder recorder(*client, events);
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("error: ") + cannotConnect));
    EXPECT_EQ(client->getStatus(), ClientImpl::Unavailable);
    recorder.clear();

    // A connect passes the checks with the service and stops at the daemon layer.
    client->connectToVPN();
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("error: ") + cannotConnect, 20000));
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Unavailable)));
    EXPECT_EQ(recorder.only({ QStringLiteral("status"), QStringLiteral("error") }),
        QStringList({ statusLine(ClientImpl::Connecting), QStringLiteral("error: ") + cannotConnect,
            statusLine(ClientImpl::Unavailable) }));

    // Once the daemon is there the controller is idle and the daemon has received no connect.
    recorder.clear();
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Idle), 10000));
    QTest::qWait(200);
    EXPECT_EQ(recorder.only({ QStringLiteral("status") }), QStringList({ statusLine(ClientImpl::Idle) }));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), 0);
}

TEST_F(ClientImplTest, DaemonLossIsShownOnceAndARestartResumesTheConnection)
{
    auto client = startDaemonAndClient();
    ControllerRecorder recorder(*client, events);
    connectAndWait(*client, recorder);

    // The daemon dies: the loss is shown once, the failing reconnection attempts only logged.
    const LogCapture log;
    daemon.process().kill();
    daemon.process().waitForFinished();
    daemon.output(); // keeps what it logged: a restart drops what has not been read
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Unavailable)));
    // The controller's next attempt, 5 s later, fails as well and is only logged.
    ASSERT_TRUE(QTest::qWaitFor(
        [&log] { return !log.linesContaining(QStringLiteral("Connecting to the daemon")).isEmpty(); }, 10000));
    QTest::qWait(300);
    EXPECT_FALSE(log.linesContaining(cannotConnect).isEmpty());
    const QStringList shown = recorder.only({ QStringLiteral("error"), QStringLiteral("event error") });
    ASSERT_EQ(shown.size(), 2) << recorder.lines().join('\n').toStdString();
    const QString lossText = shown.at(0).mid(QStringLiteral("event error: ").size());
    EXPECT_TRUE(lossText == cannotConnect || lossText == QStringLiteral("The local service closed the connection"))
        << lossText.toStdString();
    EXPECT_EQ(shown.at(1), QStringLiteral("error: ") + lossText);
    EXPECT_EQ(recorder.lines().first(), statusLine(ClientImpl::Unavailable));
    EXPECT_EQ(recorder.only({ QStringLiteral("status") }), QStringList({ statusLine(ClientImpl::Unavailable) }));
    EXPECT_EQ(rememberedConfiguration(), firstUid);

    // The daemon is back: idle, and the lost connection is over for this controller.
    recorder.clear();
    ASSERT_TRUE(daemon.start());
    // The controller tries again every 5 s.
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("disconnected: ") + firstName, 15000));
    EXPECT_EQ(recorder.only({ QStringLiteral("status"), QStringLiteral("disconnected") }),
        QStringList({ statusLine(ClientImpl::Idle), QStringLiteral("disconnected: ") + firstName }));

    // The application ends without a disconnect; at its next start the one automatic
    // reconnection brings the remembered entry back.
    quitClient(client);
    settings = std::make_unique<SettingsManager>();
    auto restarted = startClient();
    ControllerRecorder afterRestart(*restarted, events);
    ASSERT_TRUE(afterRestart.waitFor(statusLine(ClientImpl::Connected), 20000));
    EXPECT_EQ(afterRestart.only({ QStringLiteral("status"), QStringLiteral("event message: Verifying") }),
        QStringList({ statusLine(ClientImpl::Idle), statusLine(ClientImpl::Connecting),
            QStringLiteral("event message: Verifying account"), statusLine(ClientImpl::Connected) }));
    // One connect before the loss, one after the restart.
    EXPECT_TRUE(waitForDaemon(connectCommand(), 2));
    EXPECT_EQ(daemonReceived(connectCommand()), 2);
}

TEST_F(ClientImplTest, RestartReconnectsTheRememberedConfigurationOnce)
{
    {
        auto client = startDaemonAndClient();
        ControllerRecorder recorder(*client, events);
        connectAndWait(*client, recorder);
        quitClient(client);
    }
    ASSERT_EQ(rememberedConfiguration(), firstUid);
    settings = std::make_unique<SettingsManager>();
    auto client = startClient();
    ControllerRecorder recorder(*client, events);
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Connected), 20000));
    EXPECT_EQ(client->getConfigurationName(), firstName);
    EXPECT_EQ(recorder.only({ QStringLiteral("status") }),
        QStringList(
            { statusLine(ClientImpl::Idle), statusLine(ClientImpl::Connecting), statusLine(ClientImpl::Connected) }));
    EXPECT_TRUE(waitForDaemon(connectCommand(), 2));
    EXPECT_EQ(daemonReceived(connectCommand()), 2);
}

// After a restart nothing is connected without the user: the cases that leave the layer alone.
struct NoAutoConnectCase {
    const char* name;
    // Prepares the settings before the restart; gets the fixture and a running controller.
    std::function<void(ClientImplTest&, ClientImpl&, ControllerRecorder&)> prepare;
};

class ClientImplNoAutoConnectTest : public ClientImplTest, public ::testing::WithParamInterface<NoAutoConnectCase> {
public:
    void userDisconnects(ClientImpl& client, ControllerRecorder& recorder)
    {
        connectAndWait(client, recorder);
        client.disconnectFromVPN();
        ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Idle)));
        EXPECT_EQ(rememberedConfiguration(), std::nullopt);
    }
    void rememberUnknownUid()
    {
        settings->storeSettingsModel(
            SettingsModel::create(std::nullopt, QStringLiteral("no-such-entry"), false, std::nullopt));
    }
};

TEST_P(ClientImplNoAutoConnectTest, NothingIsConnected)
{
    {
        auto client = startDaemonAndClient();
        ControllerRecorder recorder(*client, events);
        GetParam().prepare(*this, *client, recorder);
        quitClient(client);
    }
    const int connectsBefore = daemonReceived(QStringLiteral("VPN_CONNECT("));
    settings = std::make_unique<SettingsManager>();
    auto client = startClient();
    ControllerRecorder recorder(*client, events);
    ASSERT_TRUE(recorder.waitFor(statusLine(ClientImpl::Idle), 10000));
    QTest::qWait(300);
    EXPECT_EQ(recorder.only({ QStringLiteral("status"), QStringLiteral("error") }),
        QStringList({ statusLine(ClientImpl::Idle) }));
    EXPECT_EQ(daemonReceived(QStringLiteral("VPN_CONNECT(")), connectsBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientImplNoAutoConnectTest,
    ::testing::Values(NoAutoConnectCase { "AfterUserDisconnect",
                          [](ClientImplTest& test, ClientImpl& client, ControllerRecorder& recorder) {
                              static_cast<ClientImplNoAutoConnectTest&>(test).userDisconnects(client, recorder);
                          } },
        NoAutoConnectCase { "UidNoLongerAvailable",
            [](ClientImplTest& test, ClientImpl&, ControllerRecorder&) {
                static_cast<ClientImplNoAutoConnectTest&>(test).rememberUnknownUid();
            } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
