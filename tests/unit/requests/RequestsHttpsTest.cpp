// The requests end to end over HTTPS against the stand-in service, which the client finds only
// through the environment overrides (base URLs and LUMENHARBOR_CA_CERTS), as the product does.
#include "core/SettingsManager.h"
#include "core/SettingsManagerQA.h"
#include "network/NetworkManager.h"
#include "requests/ConnectRequest.h"
#include "requests/LoginRequest.h"
#include "requests/NotificationsRequest.h"
#include "requests/PlatformLinksRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/RegistrationRequest.h"
#include "requests/UpdateRequest.h"
#include "requests/VPNRatingRequest.h"

#include "SignalWait.h"
#include "StandinEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Alias for StandinEnvironment::instance, so each test reads the value it holds when the test
// runs, not at static initialisation.
StandinProcess*& standin = StandinEnvironment::instance;

// Registering at static initialisation hands the environment to gtest, which owns it and runs its
// setup before the first test. The pointer is kept only so the call is made.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandinEnvironment);

class RequestsHttpsTest : public ::testing::Test {
protected:
    // Each test starts with the service reset and upgrades off, so update replies carry upgrade
    // flags only where a test asks for them.
    void SetUp() override
    {
        ASSERT_NE(standin, nullptr);
        ASSERT_TRUE(standin->isRunning());
        ASSERT_TRUE(standin->reset());
        ASSERT_TRUE(standin->settings({ { QStringLiteral("upgrade"), QStringLiteral("none") } }));
        SettingsManagerQA::enable();
        settings = std::make_unique<SettingsManager>();
        // The icon directory is emptied, so the file count in the platform links test starts from
        // zero.
        QDir(PlatformLinksRequest::iconDirectory()).removeRecursively();
    }
    void TearDown() override
    {
        QDir(PlatformLinksRequest::iconDirectory()).removeRecursively();
        settings.reset();
        SettingsManagerQA::enable();
        SettingsManagerQA::enabled = false;
    }

    // Waits for completed() or failed(); true on completed.
    static bool finish(BaseRequest& request, QString* error = nullptr)
    {
        // Both spies exist before execute(). The wait is capped at 20000 ms; a timeout returns
        // false and leaves error untouched.
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        SignalWait::any({ &completed, &failed }, 20000);
        if (error && !failed.isEmpty()) {
            *error = failed.at(0).at(0).toString();
        }
        return !completed.isEmpty();
    }

    static AccountModel emailAccount(const QString& email, const QString& password)
    {
        return *AccountModel::create(*AccountOnlineModel::create(
            *AccountEmailInteractiveModel::create(email, password), std::nullopt, std::nullopt, std::nullopt));
    }

    NetworkManager network;
    std::unique_ptr<SettingsManager> settings;
};

// These are the parameters the client sends with every request; a node is added only once
// provisioning has stored one.
QVariantMap expectedCommon()
{
    return { { QStringLiteral("language"), QLocale::system().name() },
        { QStringLiteral("platform"), QStringLiteral("linux") },
        { QStringLiteral("subplatform"), QStringLiteral("standalone") },
        { QStringLiteral("version"), QStringLiteral("2.21.0") },
        { QStringLiteral("deviceid"), ProviderModel::deviceID },
        { QStringLiteral("provider"), QStringLiteral("7c41e09b3a5d28f6e013") } };
}

// Returns the params of the latest request the service got on that path, or an empty map when none
// arrived, so a comparison against expected values then fails.
QVariantMap lastParams(const QString& path)
{
    const QVariantList received = standin->received(path);
    return received.isEmpty() ? QVariantMap() : received.last().toMap().value(QStringLiteral("params")).toMap();
}

// Calls notifications before provisioning, then provisioning, then notifications again, and
// compares the sent parameters each time.
TEST_F(RequestsHttpsTest, CommonParametersAndTheNodeAfterProvisioning)
{
    NotificationsRequest before(&network, settings.get(), nullptr);
    ASSERT_TRUE(finish(before));
    EXPECT_EQ(lastParams(QStringLiteral("/account-api/notifications")), expectedCommon());

    ProvisionRequest provision(&network, settings.get(), nullptr);
    QString error;
    ASSERT_TRUE(finish(provision, &error)) << error.toStdString();
    EXPECT_EQ(lastParams(QStringLiteral("/platform-api/provision")), expectedCommon());
    const auto provider = settings->fetchProviderModel();
    ASSERT_TRUE(provider.has_value());
    EXPECT_TRUE(provider->isEnabled());
    EXPECT_FALSE(provider->getNodeID().isEmpty());

    NotificationsRequest after(&network, settings.get(), nullptr);
    ASSERT_TRUE(finish(after));
    QVariantMap withNode = expectedCommon();
    // After provisioning, the stored node ID joins the common parameters.
    withNode.insert(QStringLiteral("node"), provider->getNodeID());
    EXPECT_EQ(lastParams(QStringLiteral("/account-api/notifications")), withNode);
    const auto notifications = settings->fetchNotificationListModel();
    ASSERT_TRUE(notifications.has_value());
    EXPECT_EQ(notifications->size(), 2u);

    // The update reply reports the node's status, which the service can change.
    ASSERT_TRUE(standin->settings({ { QStringLiteral("device_status"), QStringLiteral("disabled") } }));
    UpdateRequest update(&network, settings.get(), nullptr);
    ASSERT_TRUE(finish(update));
    // The service's status change reaches the stored provider, while the node ID stays the same.
    EXPECT_FALSE(settings->fetchProviderModel()->isEnabled());
    EXPECT_EQ(settings->fetchProviderModel()->getNodeID(), provider->getNodeID());
    // Set back to enabled before the test ends.
    ASSERT_TRUE(standin->settings({ { QStringLiteral("device_status"), QStringLiteral("enabled") } }));
}

TEST_F(RequestsHttpsTest, DemoAccountSignsIn)
{
    // The address is sent upper-cased to show that sign-in does not depend on its case.
    LoginRequest login(&network, settings.get(),
        emailAccount(StandinProcess::demoEmail.toUpper(), StandinProcess::demoPassword), nullptr);
    QSignalSpy valid(&login, &BaseAccountRequest::accountValid);
    QSignalSpy invalid(&login, &BaseAccountRequest::accountInvalid);
    QSignalSpy networkError(&login, &BaseAccountRequest::networkError);
    login.execute();
    ASSERT_TRUE(SignalWait::any({ &valid, &invalid, &networkError }, 20000));
    // value() yields an empty entry when a spy has no emission, so the diagnostic text is built
    // without going out of range.
    ASSERT_EQ(valid.count(), 1) << invalid.value(0).value(0).toString().toStdString()
                                << networkError.value(0).value(0).toString().toStdString();
    const auto account = settings->fetchAccountModel();
    ASSERT_TRUE(account.has_value());
    const auto& online = std::get<AccountOnlineModel>(account->getAccount());
    // The stored address equals demoEmail as written, not the upper-cased text that was sent.
    EXPECT_EQ(std::get<AccountEmailInteractiveModel>(online.getAccount()).getEmail(), StandinProcess::demoEmail);
    ASSERT_TRUE(online.getSubscription().has_value());
    EXPECT_FALSE(online.getSubscription()->isInactive());
    EXPECT_TRUE(online.getOpenVPN().has_value());
    EXPECT_TRUE(online.getIKEv2().has_value());
    EXPECT_TRUE(settings->fetchVPNStatisticsModel().has_value());

    LoginRequest wrong(
        &network, settings.get(), emailAccount(StandinProcess::demoEmail, QStringLiteral("wrong password")), nullptr);
    QSignalSpy refused(&wrong, &BaseAccountRequest::accountInvalid);
    wrong.execute();
    ASSERT_TRUE(refused.wait(20000));
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("The e-mail address or the password is not correct."));
}

TEST_F(RequestsHttpsTest, UpdateStoresTheServerListAndReportsUpgrades)
{
    // force-manual makes the update reply demand a manual upgrade.
    ASSERT_TRUE(standin->settings({ { QStringLiteral("upgrade"), QStringLiteral("force-manual") } }));
    UpdateRequest update(&network, settings.get(), nullptr);
    QSignalSpy forceManual(&update, &UpdateRequest::forceManualUpgrade);
    ASSERT_TRUE(finish(update));
    ASSERT_EQ(forceManual.count(), 1);
    // The URL passed with the signal is the service website plus /download.
    EXPECT_EQ(forceManual.at(0).at(0).toString(), standin->website().toString() + QStringLiteral("/download"));
    const auto list = settings->fetchConfigurationListModel();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 6u);
    // The last configuration in the list carries IKEv2 settings.
    EXPECT_NE(list->back().getIKEv2(), nullptr);
}

TEST_F(RequestsHttpsTest, ConnectIsAllowedOrRefusedWithButtons)
{
    UpdateRequest update(&network, settings.get(), nullptr);
    ASSERT_TRUE(finish(update));
    const auto list = settings->fetchConfigurationListModel();
    ASSERT_TRUE(list.has_value());
    // nyc-udp-1 is looked up by its uid; the demo account may connect to it and a new free account
    // may not.
    const auto subscriberOnly = std::find_if(list->cbegin(), list->cend(),
        [](const ConfigurationModel& c) { return c.getUid() == QLatin1String("nyc-udp-1"); });
    ASSERT_NE(subscriberOnly, list->cend());

    ConnectRequest allowed(&network, settings.get(),
        emailAccount(StandinProcess::demoEmail, StandinProcess::demoPassword), *subscriberOnly, nullptr);
    QString error;
    EXPECT_TRUE(finish(allowed, &error)) << error.toStdString();

    // A new account has the free plan.
    const QString email = QStringLiteral("user-%1@lumenharbor.test").arg(QUuid::createUuid().toString(QUuid::Id128));
    const AccountModel account = emailAccount(email, QStringLiteral("a long password"));
    RegistrationRequest registration(&network, settings.get(), account, nullptr);
    QSignalSpy registered(&registration, &BaseAccountRequest::accountValid);
    registration.execute();
    ASSERT_TRUE(registered.wait(20000));

    ConnectRequest refused(&network, settings.get(), account, *subscriberOnly, nullptr);
    QSignalSpy withError(&refused, &ConnectRequest::completedWithError);
    refused.execute();
    ASSERT_TRUE(withError.wait(20000));
    // The arguments of completedWithError are: index 0 the message, index 2 the button titles,
    // index 3 their actions. The last action closes.
    EXPECT_EQ(withError.at(0).at(0).toString(), QStringLiteral("Subscription required"));
    EXPECT_EQ(
        withError.at(0).at(2).toStringList(), (QStringList { QStringLiteral("Subscribe"), QStringLiteral("Close") }));
    EXPECT_EQ(withError.at(0).at(3).toStringList().last(), QStringLiteral("close"));
}

TEST_F(RequestsHttpsTest, PlatformLinksDownloadTheirIconsOnceAndReuseThem)
{
    // Both runs use the same settings. The first run downloads the four icons, and the second
    // finds them stored and reuses them.
    for (int run = 0; run < 2; ++run) {
        PlatformLinksRequest request(&network, settings.get(), nullptr);
        QSignalSpy changed(settings.get(), &SettingsManager::platformLinksListModelChanged);
        request.execute();
        ASSERT_TRUE(changed.wait(20000)) << run;
        const auto list = settings->fetchPlatformLinksListModel();
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->getLinks().size(), 4u);
        for (const PlatformLinkModel& link : list->getLinks()) {
            ASSERT_TRUE(link.getIconFile().has_value()) << link.getName().toStdString();
            QFile icon(*link.getIconFile());
            ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
            // Each file begins with the PNG signature, so image bytes were saved, not an error
            // page.
            EXPECT_TRUE(icon.readAll().startsWith("\x89PNG"));
        }
        // The second run starts no download.
        EXPECT_EQ(standin->received(QStringLiteral("/website/icons/android.png")).size(), 1) << run;
        // The count stays at 4 after the second run, so reuse writes no extra files.
        EXPECT_EQ(QDir(PlatformLinksRequest::iconDirectory()).entryList(QDir::Files).size(), 4) << run;
    }
}

TEST_F(RequestsHttpsTest, RatingReachesTheService)
{
    // The integer rating 4 goes out as the text "4", next to the common parameters.
    VPNRatingRequest rating(&network, settings.get(), QStringLiteral("ams-udp-1"), QStringLiteral("127.0.0.1"), 4,
        QStringLiteral("fine"), nullptr);
    QString error;
    ASSERT_TRUE(finish(rating, &error)) << error.toStdString();
    QVariantMap expected = expectedCommon();
    expected.insert(QStringLiteral("configuration"), QStringLiteral("ams-udp-1"));
    expected.insert(QStringLiteral("ipaddress"), QStringLiteral("127.0.0.1"));
    expected.insert(QStringLiteral("rating"), QStringLiteral("4"));
    expected.insert(QStringLiteral("message"), QStringLiteral("fine"));
    EXPECT_EQ(lastParams(QStringLiteral("/platform-api/review")), expected);
}

} // namespace
