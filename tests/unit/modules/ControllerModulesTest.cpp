// The modules that work with the VPN controller or the web API: the VPN module through a whole
// connection, the registry's VPN hooks, the alerts module's schedules, the hourly and six-hourly
// refresh timers. Against the stand-in service, the simulated daemon and the real settings store.
#include "ClientImpl.h"
#include "ModulesList.h"
#include "core/SettingsManager.h"
#include "models/EventsListModel.h"
#include "modules/AccountModule.h"
#include "modules/AlertsModule.h"
#include "modules/ConfigurationsModule.h"
#include "modules/FeaturesModule.h"
#include "modules/NotificationsModule.h"
#include "modules/VPNModule.h"
#include "network/NetworkManager.h"
#include "requests/AccountRequest.h"
#include "requests/LoginRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/UpdateRequest.h"

#include "SampleRecords.h"
#include "SignalWait.h"
#include "SimulatedDaemon.h"
#include "StandinEnvironment.h"
#include "TemporarySettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// Bound by reference to StandinEnvironment::instance, so it reads whatever that pointer holds when
// a test runs, not its value during static initialization.
StandinProcess*& standin = StandinEnvironment::instance;
// gtest takes ownership of the environment and runs its SetUp before any test; keeping the result
// only makes the call run during static initialization.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandinEnvironment);

// Records the URLs that reach the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public slots:
    // QDesktopServices calls this slot by its name, so it must stay a slot.
    void open(const QUrl& url) { urls.append(url.toString()); }
};

class ControllerModulesTest : public ::testing::Test {
protected:
    // Each test starts from a reset standin and a new SettingsManager, created only after the
    // temporary home is valid, so no stored state carries over between tests.
    void SetUp() override
    {
        ASSERT_NE(standin, nullptr);
        ASSERT_TRUE(standin->reset());
        ASSERT_TRUE(home.isValid());
        settings = std::make_unique<SettingsManager>();
    }

    // Provisioned, signed in with the demo account and holding the server list.
    void signIn()
    {
        // Each step must finish before the next begins; the last assertion checks that the server
        // list was stored.
        ASSERT_TRUE(finish(new ProvisionRequest(&network, settings.get(), &requests)));
        const AccountModel account = *AccountModel::create(*AccountOnlineModel::create(
            *AccountEmailInteractiveModel::create(StandinProcess::demoEmail, StandinProcess::demoPassword),
            std::nullopt, std::nullopt, std::nullopt));
        auto* login = new LoginRequest(&network, settings.get(), account, &requests);
        QSignalSpy valid(login, &BaseAccountRequest::accountValid);
        login->execute();
        // LoginRequest reports success through accountValid, so the wait is on that signal rather
        // than completed.
        ASSERT_TRUE(valid.wait(20000));
        ASSERT_TRUE(finish(new UpdateRequest(&network, settings.get(), &requests)));
        ASSERT_TRUE(settings->fetchAvailableConfigurationsListModel().has_value());
    }

    // Runs a request and waits up to 20 s for either outcome; the result is true only when
    // completed fired.
    static bool finish(BaseRequest* request)
    {
        QSignalSpy completed(request, &BaseRequest::completed);
        QSignalSpy failed(request, &BaseRequest::failed);
        request->execute();
        return SignalWait::any({ &completed, &failed }, 20000) && !completed.isEmpty();
    }

    int received(const char* path) const { return standin->received(QString::fromLatin1(path)).size(); }

    // Waits until the stand-in has seen `count` requests of the path.
    bool waitForReceived(const char* path, int count)
    {
        // Up to 100 rounds of 100 ms, about 10 s. The spy on destroyed is not expected to fire;
        // its wait serves only to run the event loop so replies can arrive.
        for (int i = 0; i < 100 && received(path) < count; ++i) {
            QSignalSpy never(this->settings.get(), &SettingsManager::destroyed);
            never.wait(100);
        }
        return received(path) >= count;
    }

    // Runs the event loop until the module has a child of that name.
    static bool waitForChild(QObject& module, const char* name)
    {
        // Up to 200 rounds of 100 ms; the objectNameChanged spy serves only to run the event loop
        // between checks.
        for (int i = 0; i < 200 && !module.findChild<QObject*>(QString::fromLatin1(name)); ++i) {
            QSignalSpy never(&module, &QObject::objectNameChanged);
            never.wait(100);
        }
        return module.findChild<QObject*>(QString::fromLatin1(name)) != nullptr;
    }

    // Runs the event loop until no request of that type is left under the module.
    template <typename Request> static bool waitForRequestsToEnd(QObject& module)
    {
        // Finished requests drop out of this list once they are deleted, which removes them from
        // the module's children.
        for (int i = 0; i < 200 && !module.findChildren<Request*>().isEmpty(); ++i) {
            QSignalSpy never(&module, &QObject::objectNameChanged);
            never.wait(100);
        }
        return module.findChildren<Request*>().isEmpty();
    }

    // findChild searches all descendants by object name and gives nullptr when none matches.
    static QTimer* timer(QObject& module, const char* name)
    {
        return module.findChild<QTimer*>(QString::fromLatin1(name));
    }

    // The logout hooks release their timers and requests on a later turn: take that turn now.
    static void releaseDropped() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first, so it is destroyed last, after the settings and models that use it.
    TemporarySettings home;
    NetworkManager network;
    std::unique_ptr<SettingsManager> settings;
    // The parent passed to the requests the fixture creates.
    QObject requests;
    EventsListModel events;
};

// Writes the registry's VPN hooks into a journal.
class HookRecorder : public BaseApplicationModule {
public:
    // Every base dependency is null; only the two VPN hooks are used.
    HookRecorder(const QString& name, QStringList* journal)
        : BaseApplicationModule(nullptr, nullptr, nullptr)
        , m_name(name)
        , m_journal(journal)
    {
    }
    void onVPNConnected() override { m_journal->append(m_name + QStringLiteral(".connected")); }
    void onVPNDisconnected() override { m_journal->append(m_name + QStringLiteral(".disconnected")); }

private:
    QString m_name;
    // Several recorders share one journal, so it shows the order in which the registry calls them.
    QStringList* m_journal;
};

} // namespace

TEST_F(ControllerModulesTest, VPNModuleThroughAConnection)
{
    // The daemon must be started before the client that talks to it is created.
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    signIn();
    // The client gets the daemon's name suffix and uid so it reaches this daemon; the events model
    // collects the titles checked in later tests.
    ClientImpl client(daemon.nameSuffix(), SimulatedDaemon::daemonUid(), &network, settings.get(), &events, nullptr);
    VPNModule module(&network, settings.get(), &client, nullptr);
    QStringList journal;
    HookRecorder first(QStringLiteral("A"), &journal);
    HookRecorder second(QStringLiteral("B"), &journal);
    ModulesList registry(settings.get(), &client, nullptr);
    registry.registerModule("A", &first);
    registry.registerModule("B", &second);
    // Registered A then B: connected hooks run in that order and disconnected hooks in reverse, as
    // the journal checks below show.
    registry.onApplicationStarted();

    QSignalSpy notifications(&module, &VPNModule::vpnNotification);
    QSignalSpy available(&module, &VPNModule::isVPNAvailableChanged);
    QSignalSpy connecting(&module, &VPNModule::vpnConnecting);
    QSignalSpy connected(&module, &VPNModule::vpnConnected);
    QSignalSpy disconnected(&module, &VPNModule::vpnDisconnected);
    QSignalSpy connectedChanged(&module, &VPNModule::isVPNConnectedChanged);
    // Login starts the module's work with the controller; availability arrives later through
    // signals.
    module.onUserLoggedIn();
    EXPECT_FALSE(module.getIsVPNConnected());

    // The daemon's ready notice makes the VPN available.
    ASSERT_TRUE(available.count() > 0 || available.wait(15000));
    EXPECT_TRUE(module.getIsVPNAvailable());
    ASSERT_GE(notifications.count(), 1);
    // Argument 1 of vpnNotification is the text; argument 0 is the flag compared with true further
    // down.
    EXPECT_EQ(notifications.last().at(1).toString(), QStringLiteral("Not running"));

    EXPECT_EQ(connectedChanged.count(), 0);
    module.connectToVPN();
    // The signal may already have fired, so the count is checked before waiting, as with the
    // availability check above.
    ASSERT_TRUE(connecting.count() > 0 || connecting.wait(20000));
    EXPECT_TRUE(module.getIsVPNConnected());
    // Once on the way up (Connecting counts as connected for the interface), not again at Connected.
    EXPECT_EQ(connectedChanged.count(), 1);
    ASSERT_TRUE(connected.wait(20000));
    // The server name from the first vpnConnected argument fills each expected notification text.
    const QString name = connected.at(0).at(0).toString();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(notifications.contains({ true, QStringLiteral("Connecting to %1").arg(name) }));
    EXPECT_TRUE(notifications.contains({ true, QStringLiteral("Connected to %1").arg(name) }));
    EXPECT_EQ(journal, QStringList({ "A.connected", "B.connected" }));

    EXPECT_EQ(connectedChanged.count(), 1);
    module.disconnectFromVPN();
    ASSERT_TRUE(disconnected.wait(20000));
    EXPECT_FALSE(module.getIsVPNConnected());
    EXPECT_EQ(connectedChanged.count(), 2);
    EXPECT_TRUE(notifications.contains({ true, QStringLiteral("Disconnecting from %1").arg(name) }));
    // Disconnected hooks run B before A, the reverse of the connected order.
    EXPECT_EQ(journal, QStringList({ "A.connected", "B.connected", "B.disconnected", "A.disconnected" }));

    // After the finish hook the controller's events no longer reach the modules.
    registry.onApplicationFinished();
    journal.clear();
    // The module itself still connects; only the registry's hooks stay silent.
    module.connectToVPN();
    ASSERT_TRUE(connected.wait(20000));
    EXPECT_TRUE(journal.isEmpty());
    // A user's logout takes the connection down and tells the daemon.
    module.onUserLoggedOut();
    ASSERT_TRUE(disconnected.wait(20000));
    // qWaitFor polls the daemon's output for up to 10 s while running the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&daemon] { return daemon.output().contains("VPN_LOGOUT received"); }, 10000));
}

// The simulated daemon restores its tunnel on SIGUSR1, as a change of network makes the real one
// do: the module says so and says when it is back; the modules' connected hooks do not run again and
// the service hears no second account check or connect request.
TEST_F(ControllerModulesTest, VPNModuleThroughARestore)
{
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    signIn();
    ClientImpl client(daemon.nameSuffix(), SimulatedDaemon::daemonUid(), &network, settings.get(), &events, nullptr);
    VPNModule module(&network, settings.get(), &client, nullptr);
    QStringList journal;
    HookRecorder hooks(QStringLiteral("A"), &journal);
    ModulesList registry(settings.get(), &client, nullptr);
    registry.registerModule("A", &hooks);
    registry.onApplicationStarted();
    QSignalSpy available(&module, &VPNModule::isVPNAvailableChanged);
    QSignalSpy connected(&module, &VPNModule::vpnConnected);
    QSignalSpy disconnected(&module, &VPNModule::vpnDisconnected);
    module.onUserLoggedIn();
    ASSERT_TRUE(available.count() > 0 || available.wait(15000));
    module.connectToVPN();
    ASSERT_TRUE(connected.wait(20000));
    const QString name = connected.at(0).at(0).toString();
    // Counts taken after the first connection, so any later rise would come from the restore.
    const int accountChecks = received("/account-api/account");
    const int connectRequests = received("/account-api/connect");
    ASSERT_GE(connectRequests, 1);

    QSignalSpy notifications(&module, &VPNModule::vpnNotification);
    QSignalSpy reconnecting(&module, &VPNModule::vpnReconnecting);
    QSignalSpy connectedChanged(&module, &VPNModule::isVPNConnectedChanged);
    // SIGUSR1 is sent straight to the daemon's process id to start the restore.
    ASSERT_EQ(::kill(static_cast<pid_t>(daemon.process().processId()), SIGUSR1), 0);
    ASSERT_TRUE(reconnecting.wait(20000));
    EXPECT_EQ(reconnecting.at(0).at(0).toString(), name);
    // During the restore the client reports Reconnecting while the module still counts as
    // connected.
    EXPECT_EQ(client.getStatus(), ClientImpl::Reconnecting);
    EXPECT_TRUE(module.getIsVPNConnected());
    ASSERT_TRUE(connected.wait(20000));
    EXPECT_EQ(notifications,
        QList<QVariantList>({ { true, QStringLiteral("Reconnecting to %1").arg(name) },
            { true, QStringLiteral("Connected to %1").arg(name) } }));
    // Connected stays true throughout the restore, so isVPNConnectedChanged never fires.
    EXPECT_EQ(connectedChanged.count(), 0);
    EXPECT_EQ(journal, QStringList({ "A.connected" }));
    EXPECT_EQ(received("/account-api/account"), accountChecks);
    EXPECT_EQ(received("/account-api/connect"), connectRequests);
    QStringList titles;
    for (const EventModel& event : events.events()) {
        titles << event.getTitle();
    }
    // The event log holds one Reconnecting entry and two Connected entries, one for the first
    // connection and one after the restore.
    EXPECT_EQ(titles.count(QStringLiteral("Reconnecting to %1").arg(name)), 1) << titles.join('|').toStdString();
    EXPECT_EQ(titles.count(QStringLiteral("Connected to %1").arg(name)), 2) << titles.join('|').toStdString();

    // The button still ends it.
    module.disconnectFromVPN();
    ASSERT_TRUE(disconnected.wait(20000));
    EXPECT_EQ(journal, QStringList({ "A.connected", "A.disconnected" }));
}

TEST_F(ControllerModulesTest, VPNModuleWithoutDaemonStaysUnavailable)
{
    // The .absent suffix reaches no daemon, so the client stays Unavailable.
    ClientImpl client(QStringLiteral(".absent"), &network, settings.get(), &events, nullptr);
    VPNModule module(&network, settings.get(), &client, nullptr);
    QSignalSpy notifications(&module, &VPNModule::vpnNotification);
    QSignalSpy available(&module, &VPNModule::isVPNAvailableChanged);

    // A report of the status already seen changes nothing.
    ASSERT_TRUE(QMetaObject::invokeMethod(
        &client, "statusChanged", Q_ARG(ClientImpl::Status, ClientImpl::Unavailable), Q_ARG(QString, QString())));
    // statusChanged was invoked by name, repeating Unavailable, the status the module already
    // knows.
    EXPECT_EQ(notifications.count(), 0);

    // A configuration alone does not make the VPN available while the daemon is away.
    settings->storeAccountModel(SampleRecords::freeAccount());
    settings->storeConfigurationListModel(SampleRecords::configurations());
    EXPECT_FALSE(module.getIsVPNAvailable());
    EXPECT_FALSE(module.getIsVPNConnected());
    EXPECT_EQ(available.count(), 0);
    // Neither the connected-time nor the connected-address display is enabled without a daemon.
    EXPECT_FALSE(module.getIsConnectedTimeEnabled());
    EXPECT_FALSE(module.getIsConnectedAddressEnabled());
}

TEST_F(ControllerModulesTest, RatingPromptAfterMoreThanHalfAnHourOncePerThirtyDays)
{
    ClientImpl client(QStringLiteral(".absent"), &network, settings.get(), &events, nullptr);
    ConfigurationsModule configurations(&network, settings.get(), nullptr);
    AlertsModule alerts(&network, settings.get(), &client, &configurations, nullptr);
    QSignalSpy prompt(&alerts, &AlertsModule::showVPNRatingAlert);

    // The connected hook starts the time that the rating check measures from.
    alerts.onVPNConnected();
    const TimePoint start = currentTimePoint();
    // Without the daemon's server report there is nothing to rate.
    alerts.checkForVPNRating(start + std::chrono::hours(2));
    EXPECT_EQ(prompt.count(), 0);

    // vpnInformation is emitted by hand with the configuration id and server address the daemon
    // would report.
    ASSERT_TRUE(QMetaObject::invokeMethod(
        &client, "vpnInformation", Q_ARG(QString, QStringLiteral("de-1")), Q_ARG(QString, QStringLiteral("10.8.0.1"))));
    // At exactly 1800 s nothing shows and at 1801 s the prompt does: the connection must last more
    // than half an hour.
    alerts.checkForVPNRating(start + std::chrono::seconds(1800));
    EXPECT_EQ(prompt.count(), 0);
    const TimePoint asked = start + std::chrono::seconds(1801);
    alerts.checkForVPNRating(asked);
    EXPECT_EQ(prompt.count(), 1);
    // Asking stores an entry for de-1 with the address and check date but no verdict yet.
    const std::optional<VPNRatingsListModel> ratings = settings->fetchVPNRatingsListModel();
    ASSERT_TRUE(ratings.has_value());
    ASSERT_TRUE(ratings->getRatings().contains(QStringLiteral("de-1")));
    const VPNRatingModel rating = *ratings->getRatings().constFind(QStringLiteral("de-1"));
    EXPECT_EQ(rating.getServerIP(), QStringLiteral("10.8.0.1"));
    EXPECT_EQ(rating.getCheckDate(), asked);
    EXPECT_FALSE(rating.getIsGood().has_value());

    // Asked about at most once in 30 days, counted from the last question.
    alerts.checkForVPNRating(asked + std::chrono::seconds(AlertsModule::ratingRepeatInterval));
    EXPECT_EQ(prompt.count(), 1);
    // At exactly ratingRepeatInterval after the last question nothing shows; one second later the
    // second prompt does.
    alerts.checkForVPNRating(asked + std::chrono::seconds(AlertsModule::ratingRepeatInterval + 1));
    EXPECT_EQ(prompt.count(), 2);
}

TEST_F(ControllerModulesTest, RatingResultIsSentAndRecorded)
{
    ClientImpl client(QStringLiteral(".absent"), &network, settings.get(), &events, nullptr);
    ConfigurationsModule configurations(&network, settings.get(), nullptr);
    AlertsModule alerts(&network, settings.get(), &client, &configurations, nullptr);
    QSignalSpy sent(&alerts, &AlertsModule::showVPNRatingSentAlert);
    // Without vpnInformation there is no server to rate, so the answer is ignored.
    alerts.doVPNRatingResult(true, QStringLiteral("fine"));
    EXPECT_EQ(sent.count(), 0);

    ASSERT_TRUE(QMetaObject::invokeMethod(
        &client, "vpnInformation", Q_ARG(QString, QStringLiteral("de-1")), Q_ARG(QString, QStringLiteral("10.8.0.1"))));
    alerts.doVPNRatingResult(false, QStringLiteral("slow"));
    EXPECT_EQ(sent.count(), 1);
    const std::optional<VPNRatingsListModel> ratings = settings->fetchVPNRatingsListModel();
    ASSERT_TRUE(ratings && ratings->getRatings().contains(QStringLiteral("de-1")));
    const VPNRatingModel rating = *ratings->getRatings().constFind(QStringLiteral("de-1"));
    EXPECT_EQ(rating.getIsGood(), std::optional<bool>(false));
    EXPECT_EQ(rating.getMessage(), std::optional<QString>(QStringLiteral("slow")));
    // The answer fills in the verdict, the message and a rating date on the stored entry.
    EXPECT_TRUE(rating.getRatingDate().has_value());
    // The answer also reaches the service as a review request.
    ASSERT_TRUE(waitForReceived("/platform-api/review", 1));
}

TEST_F(ControllerModulesTest, ReviewPromptFollowsTheStoredSchedule)
{
    ClientImpl client(QStringLiteral(".absent"), &network, settings.get(), &events, nullptr);
    ConfigurationsModule configurations(&network, settings.get(), nullptr);
    AlertsModule alerts(&network, settings.get(), &client, &configurations, nullptr);
    QSignalSpy review(&alerts, &AlertsModule::showReviewAlert);

    // The first connection only starts the schedule.
    alerts.onVPNConnected();
    EXPECT_EQ(review.count(), 0);
    // After the first connection a waiting state is stored.
    ASSERT_TRUE(settings->fetchReviewStateModel().has_value());
    EXPECT_TRUE(std::holds_alternative<ReviewStateModelWaitForFirstNotification>(
        settings->fetchReviewStateModel()->getState()));

    // A prompt that is due shows at the next connection and stays due until answered.
    settings->storeReviewStateModel(SampleRecords::reviewState());
    // With the sample state stored, which this test treats as due, each connection shows the
    // prompt.
    alerts.onVPNConnected();
    alerts.onVPNConnected();
    EXPECT_EQ(review.count(), 2);
    // doReviewLater moves the schedule on, so the next connection shows nothing.
    alerts.doReviewLater();
    alerts.onVPNConnected();
    EXPECT_EQ(review.count(), 2);
}

TEST_F(ControllerModulesTest, UpgradeSignalsComeThroughTheConfigurationsModule)
{
    // Has the standin offer a manual upgrade; the setting goes back to none at the end of the
    // test.
    ASSERT_TRUE(standin->settings({ { QStringLiteral("upgrade"), QStringLiteral("manual") } }));
    ClientImpl client(QStringLiteral(".absent"), &network, settings.get(), &events, nullptr);
    ConfigurationsModule configurations(&network, settings.get(), nullptr);
    AlertsModule alerts(&network, settings.get(), &client, &configurations, nullptr);
    QSignalSpy manual(&alerts, &AlertsModule::manualUpdateAvailable);
    QSignalSpy forced(&alerts, &AlertsModule::forceManualUpgrade);
    QSignalSpy refreshed(&configurations, &ConfigurationsModule::onRefreshingConfigurationsSucceed);
    configurations.doRefreshConfigurations();
    ASSERT_TRUE(refreshed.wait(20000));
    // One refresh gives exactly one of the two upgrade signals.
    EXPECT_EQ(manual.count() + forced.count(), 1);
    ASSERT_TRUE(standin->settings({ { QStringLiteral("upgrade"), QStringLiteral("none") } }));
}

// The two upgrade answers: each hands over (to the updater program or to the browser) and quits a
// quarter of a second later.
struct UpgradeCase {
    const char* name;
    std::function<void(AlertsModule&)> answer;
    bool startsTheUpdater;
};

// Runs the same fixture once for each answer in UpgradeCase.
class UpgradeActionTest : public ControllerModulesTest, public ::testing::WithParamInterface<UpgradeCase> { };

TEST_P(UpgradeActionTest, HandsOverThenQuitsSoon)
{
    // A stand-in for the updater beside the application's directory records how it was started.
    const QString updater = AlertsModule::updaterProgram();
    const QString record = updater + QStringLiteral(".arguments");
    // The test writes and then deletes a file at this path, so it stops if one already exists.
    ASSERT_FALSE(QFile::exists(updater)) << updater.toStdString();
    {
        QFile script(updater);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its arguments to a .part file and renames it, so the test never reads
        // a record half written.
        script.write(
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments.part\" && mv \"$0.arguments.part\" \"$0.arguments\"\n");
        // Owner execute permission lets the script be started.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Removes the script and its record however the test exits.
    const auto removeUpdater = qScopeGuard([&updater, &record] {
        QFile::remove(updater);
        QFile::remove(record);
    });
    UrlRecorder browser;
    // https URLs opened through QDesktopServices go to the recorder instead of a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");

    ClientImpl client(QStringLiteral(".absent"), &network, settings.get(), &events, nullptr);
    ConfigurationsModule configurations(&network, settings.get(), nullptr);
    AlertsModule alerts(&network, settings.get(), &client, &configurations, nullptr);
    GetParam().answer(alerts);
    // The handler is removed straight after the answer; the test expects the URL to be recorded by
    // then.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QTimer* quit = timer(alerts, "quitTimer");
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->isActive());
    EXPECT_TRUE(quit->isSingleShot());
    EXPECT_EQ(quit->interval(), 250);
    // Firing it would end this test program's event loops for good.
    quit->stop();

    if (GetParam().startsTheUpdater) {
        ASSERT_TRUE(QTest::qWaitFor([&record] { return QFile::exists(record); }, 10000));
        QFile arguments(record);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        // The updater is started with the single argument --updater.
        EXPECT_EQ(arguments.readAll(), QByteArray("--updater\n"));
        EXPECT_TRUE(browser.urls.isEmpty());
    } else {
        EXPECT_EQ(browser.urls, QStringList({ QStringLiteral("https://update.example.test/") }));
        // Gives an updater started by mistake 200 ms to write its record.
        QTest::qWait(200);
        EXPECT_FALSE(QFile::exists(record));
    }
}

// The last argument names each instance after its case, giving
// Answers/UpgradeActionTest.HandsOverThenQuitsSoon/Automatic and /Manual.
INSTANTIATE_TEST_SUITE_P(Answers, UpgradeActionTest,
    ::testing::Values(UpgradeCase { "Automatic", [](AlertsModule& alerts) { alerts.doAutomaticUpgrade(); }, true },
        UpgradeCase { "Manual",
            [](AlertsModule& alerts) { alerts.doManualUpgrade(QStringLiteral("https://update.example.test/")); },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerModulesTest, AccountValidationTimerIsCreatedOnceAndFires)
{
    signIn();
    AccountModule module(&network, settings.get(), &events, nullptr);
    // A baseline, so the waits below count only the requests this test causes.
    const int before = received("/account-api/account");

    module.startAccountValidation();
    ASSERT_TRUE(waitForChild(module, "accountUpdateTimer"));
    QTimer* const hourly = timer(module, "accountUpdateTimer");
    ASSERT_NE(hourly, nullptr);
    // 3600000 ms is one hour, and the timer repeats.
    EXPECT_EQ(hourly->interval(), 3600000);
    EXPECT_TRUE(hourly->isActive());
    EXPECT_FALSE(hourly->isSingleShot());

    // A second start validates again but keeps the same timer: two account requests in all, still
    // one timer.
    module.startAccountValidation();
    ASSERT_TRUE(waitForReceived("/account-api/account", before + 2));
    // Waiting for the requests to be deleted leaves the timer as the only QTimer child to count.
    ASSERT_TRUE(waitForRequestsToEnd<AccountRequest>(module));
    EXPECT_EQ(module.findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(timer(module, "accountUpdateTimer"), hourly);

    // A tick validates again.
    ASSERT_TRUE(QMetaObject::invokeMethod(hourly, "timeout"));
    ASSERT_TRUE(waitForReceived("/account-api/account", before + 3));
    ASSERT_TRUE(waitForRequestsToEnd<AccountRequest>(module));
    EXPECT_EQ(module.findChildren<QTimer*>().size(), 1);

    module.onUserLoggedOut();
    // Logout schedules the timer's deletion; processing the deferred deletes makes it happen now.
    releaseDropped();
    EXPECT_EQ(timer(module, "accountUpdateTimer"), nullptr);
}

TEST_F(ControllerModulesTest, RejectedAccountForcesLogoutAndNetworkErrorOnlyReports)
{
    signIn();
    AccountModule module(&network, settings.get(), &events, nullptr);
    QSignalSpy failed(&module, &AccountModule::accountCheckFailed);
    QSignalSpy forced(&module, &AccountModule::forceLogout);

    // The standin is set to answer the account check with status 500.
    ASSERT_TRUE(standin->fault(QStringLiteral("/account-api/account"),
        { { QStringLiteral("status"), QStringLiteral("500") }, { QStringLiteral("count"), QStringLiteral("0") } }));
    module.startAccountValidation();
    ASSERT_TRUE(failed.wait(30000));
    // A server error fails the check but does not force a logout.
    EXPECT_EQ(forced.count(), 0);

    ASSERT_TRUE(standin->reset());
    const std::optional<AccountModel> stored = settings->fetchAccountModel();
    ASSERT_TRUE(stored.has_value());
    // A wrong password for the demo address: the service refuses the account and a logout is
    // forced.
    settings->storeAccountModel(AccountModel::create(*AccountOnlineModel::create(
        *AccountEmailInteractiveModel::create(StandinProcess::demoEmail, QStringLiteral("not-the-password")),
        std::nullopt, std::nullopt, std::nullopt)));
    module.startAccountValidation();
    ASSERT_TRUE(forced.wait(20000));
    // The refusal also counts as a failed check, the second in this test.
    EXPECT_EQ(failed.count(), 2);
}

// The hourly check finds the account refused and the interface logs out at once, from inside the
// signal of the request that is still reporting (the sanitizer build catches a request deleted
// under its own feet).
TEST_F(ControllerModulesTest, ForcedLogoutFromTheHourlyCheckWipesTheAccount)
{
    signIn();
    AccountModule module(&network, settings.get(), &events, nullptr);
    // As the home screen does it: the logout runs synchronously inside forceLogout.
    QObject::connect(&module, &AccountModule::forceLogout, &module, &AccountModule::doLogout);
    QSignalSpy forced(&module, &AccountModule::forceLogout);
    QSignalSpy loggedOut(&module, &AccountModule::logoutSucceed);
    module.startAccountValidation();
    ASSERT_TRUE(waitForChild(module, "accountUpdateTimer"));

    settings->storeAccountModel(AccountModel::create(*AccountOnlineModel::create(
        *AccountEmailInteractiveModel::create(StandinProcess::demoEmail, QStringLiteral("changed-elsewhere")),
        std::nullopt, std::nullopt, std::nullopt)));
    // The tick runs the check against a stored account that the service refuses.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer(module, "accountUpdateTimer"), "timeout"));
    ASSERT_TRUE(loggedOut.wait(20000));
    EXPECT_EQ(forced.count(), 1);
    // The logout removed the stored account.
    EXPECT_FALSE(settings->fetchAccountModel().has_value());

    // Whatever was dropped goes on the next turn, and nothing reports or stores afterwards.
    ASSERT_TRUE(waitForRequestsToEnd<AccountRequest>(module));
    // The timer goes too once the deferred deletes have run.
    EXPECT_EQ(timer(module, "accountUpdateTimer"), nullptr);
    QSignalSpy stored(settings.get(), &SettingsManager::accountModelChanged);
    // 300 ms without accountModelChanged shows that nothing stored an account again after the
    // logout.
    EXPECT_FALSE(stored.wait(300));
    EXPECT_EQ(forced.count(), 1);
    EXPECT_EQ(loggedOut.count(), 1);
}

TEST_F(ControllerModulesTest, ConfigurationsRefreshEverySixHoursAfterLogin)
{
    signIn();
    ConfigurationsModule module(&network, settings.get(), nullptr);
    QSignalSpy selected(&module, &ConfigurationsModule::selectedChanged);
    const int before = received("/platform-api/update");

    module.onUserLoggedIn();
    // selectedChanged marks the end of the first refresh after login.
    ASSERT_TRUE(selected.wait(20000));
    QTimer* const periodic = timer(module, "configurationsUpdateTimer");
    ASSERT_NE(periodic, nullptr);
    // 21600000 ms is six hours.
    EXPECT_EQ(periodic->interval(), 21600000);
    EXPECT_TRUE(periodic->isActive());

    // A tick refreshes and keeps the one timer.
    const int announced = selected.count();
    // Invoking timeout by name emits the signal at once, without waiting six hours.
    ASSERT_TRUE(QMetaObject::invokeMethod(periodic, "timeout"));
    ASSERT_TRUE(waitForReceived("/platform-api/update", before + 2));
    // The announcement may have come while waiting for the request; otherwise it is awaited now.
    ASSERT_TRUE(selected.count() > announced || selected.wait(20000));
    EXPECT_EQ(module.findChildren<QTimer*>().size(), 1);

    // An on-demand refresh reports and creates no timer.
    module.onUserLoggedOut();
    releaseDropped();
    EXPECT_EQ(timer(module, "configurationsUpdateTimer"), nullptr);
    QSignalSpy succeeded(&module, &ConfigurationsModule::onRefreshingConfigurationsSucceed);
    // After logout a refresh on demand still succeeds.
    module.doRefreshConfigurations();
    ASSERT_TRUE(succeeded.wait(20000));
    EXPECT_EQ(timer(module, "configurationsUpdateTimer"), nullptr);
}

TEST_F(ControllerModulesTest, NotificationsRefreshHourlyAfterLogin)
{
    signIn();
    NotificationsModule module(&network, settings.get(), nullptr);
    QSignalSpy stored(settings.get(), &SettingsManager::notificationListModelChanged);
    const int before = received("/account-api/notifications");

    module.onUserLoggedIn();
    ASSERT_TRUE(waitForReceived("/account-api/notifications", before + 1));
    // The spy on notificationListModelChanged serves only to run the event loop, in 100 ms steps
    // for up to about 5 s, until the timer exists.
    for (int i = 0; i < 50 && !timer(module, "notificationsUpdateTimer"); ++i) {
        stored.wait(100);
    }
    QTimer* const hourly = timer(module, "notificationsUpdateTimer");
    ASSERT_NE(hourly, nullptr);
    EXPECT_EQ(hourly->interval(), 3600000);
    ASSERT_TRUE(QMetaObject::invokeMethod(hourly, "timeout"));
    ASSERT_TRUE(waitForReceived("/account-api/notifications", before + 2));
    EXPECT_EQ(module.findChildren<QTimer*>().size(), 1);

    module.onUserLoggedOut();
    releaseDropped();
    EXPECT_EQ(timer(module, "notificationsUpdateTimer"), nullptr);
}

TEST_F(ControllerModulesTest, OnlyWebPagesReachTheDesktop)
{
    UrlRecorder recorder;
    // Handlers for all four schemes, so a URL of any of them that reached the desktop would be
    // recorded.
    for (const char* scheme : { "https", "http", "file", "appstream" }) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    FeaturesModule features(nullptr, settings.get(), nullptr);
    features.doOpenBrowser(QStringLiteral("https://example.org/news"));
    // The file URL, the appstream URL and the empty string must not reach the desktop.
    features.doOpenBrowser(QStringLiteral("file:///etc/passwd"));
    features.doOpenBrowser(QStringLiteral("appstream://org.example.App"));
    features.doOpenBrowser(QString());
    features.doOpenSupportPage();
    for (const char* scheme : { "https", "http", "file", "appstream" }) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls.at(0), QStringLiteral("https://example.org/news"));
    // The second URL recorded is the support page, which ends in /support.
    EXPECT_TRUE(recorder.urls.at(1).endsWith(QStringLiteral("/support")));
}

#include "ControllerModulesTest.moc"
