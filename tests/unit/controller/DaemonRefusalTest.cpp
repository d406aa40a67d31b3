// A user whom the daemon refuses, through the controller and the VPN module as the window sees
// them: the reason is there at once, before any screen asks for it, names the group the daemon
// serves, and is given again when the user presses Connect.
#include "ClientImpl.h"

#include "core/SettingsManager.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/PeerPolicy.h"
#include "models/EventsListModel.h"
#include "modules/VPNModule.h"
#include "network/NetworkManager.h"
#include "network/NetworkManagerQA.h"

#include "../ipc/ScriptedDaemon.h"
#include "SampleRecords.h"
#include "TemporarySettings.h"
#include "TestPaths.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

const QString cannotConnect = QStringLiteral("Cannot connect to the local service");

QString servesOnly(const QString& group)
{
    return QStringLiteral("The local service serves only members of the group \"%1\". Ask an administrator to add "
                          "you to it, then log out and log in again.")
        .arg(group);
}

class DaemonRefusalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporarySettings.isValid());
        ASSERT_TRUE(nogroup.has_value());
        // A free account is checked and allowed without the network: a connect goes straight to the
        // daemon's layer.
        NetworkManagerQA::enable();
        settings = std::make_unique<SettingsManager>();
        settings->storeProviderModel(SampleRecords::provider());
        settings->storeAccountModel(SampleRecords::freeAccount());
        settings->storeConfigurationListModel(
            std::vector<ConfigurationModel> { SampleRecords::openVPNConfiguration(QStringLiteral("a-1")) });
    }
    void TearDown() override
    {
        module.reset();
        client.reset();
        settings.reset();
        NetworkManagerQA::disable();
    }

    // The client of a user the daemon does not serve, whoever runs the tests (root is always
    // served, so the test's own user stands in for another one), expecting the build's group to be
    // "lumenharbor-expected" unless the daemon names its own.
    void startClient()
    {
        client = std::make_unique<ClientImpl>(suffix, ::geteuid(), &network, settings.get(), &events, nullptr);
        auto* connection = client->findChild<DaemonConnection*>();
        ASSERT_NE(connection, nullptr);
        connection->expectDaemonPolicy(
            PeerPolicy({ ::geteuid() + 1 }, std::nullopt), QStringLiteral("lumenharbor-expected"));
        module = std::make_unique<VPNModule>(&network, settings.get(), client.get(), nullptr);
    }
    QTimer* reconnectTimer() const { return client->findChild<QTimer*>(QStringLiteral("reconnectTimer")); }

    const QString suffix = uniqueNameSuffix();
    const std::optional<gid_t> nogroup = PeerPolicy::groupId(QStringLiteral("nogroup"));
    TemporarySettings temporarySettings;
    NetworkManager network;
    std::unique_ptr<SettingsManager> settings;
    EventsListModel events;
    std::unique_ptr<ClientImpl> client;
    std::unique_ptr<VPNModule> module;
};

} // namespace

TEST_F(DaemonRefusalTest, ReasonNamesTheServedGroupAtOnceAndAgainOnConnect)
{
    DaemonEndpoint daemon(TestPaths::daemonSocketPlace(suffix), PeerPolicy({ ::geteuid() + 1 }, nogroup), nullptr);
    ASSERT_TRUE(daemon.isListening());
    startClient();
    QSignalSpy refusal(module.get(), &VPNModule::daemonRefusalChanged);
    QSignalSpy errors(module.get(), &VPNModule::vpnError);
    ASSERT_TRUE(refusal.isValid());

    // Before anyone asks: the splash screen is all the window shows by now.
    ASSERT_TRUE(refusal.wait(5000));
    const QString reason = servesOnly(QStringLiteral("nogroup"));
    EXPECT_EQ(module->property("daemonRefusal").toString(), reason);
    ASSERT_TRUE(QTest::qWaitFor([&errors] { return !errors.isEmpty(); }, 5000));
    EXPECT_EQ(errors.at(0).at(0).toString(), reason);

    // Later attempts are refused alike: no new reason, and their errors are held back.
    QTimer* timer = reconnectTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([timer] { return timer->isActive(); }, 5000));
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(QTest::qWaitFor([timer] { return timer->isActive(); }, 5000));
    EXPECT_EQ(refusal.count(), 1);
    EXPECT_EQ(errors.count(), 1);

    // Connect: the same reason again, not the plain "cannot connect".
    errors.clear();
    module->connectToVPN();
    ASSERT_TRUE(QTest::qWaitFor([&errors] { return !errors.isEmpty(); }, 5000));
    EXPECT_EQ(errors.at(0).at(0).toString(), reason);
    EXPECT_EQ(client->getStatus(), ClientImpl::Unavailable);
}

// A daemon from before the group was named in the refusal: the reason names the expected group.
TEST_F(DaemonRefusalTest, OlderDaemonIsExplainedWithTheExpectedGroup)
{
    ScriptedDaemon daemon(suffix);
    startClient();
    QSignalSpy refusal(module.get(), &VPNModule::daemonRefusalChanged);
    ASSERT_TRUE(daemon.waitForClient());
    daemon.send({ { DaemonEndpoint::notificationTypeKey, DaemonEndpoint::notificationForbidden } });
    ASSERT_TRUE(refusal.wait(5000));
    EXPECT_EQ(module->property("daemonRefusal").toString(), servesOnly(QStringLiteral("lumenharbor-expected")));
}

// A daemon that is simply not there refuses nothing: the plain text stays.
TEST_F(DaemonRefusalTest, AbsentDaemonGivesNoReason)
{
    startClient();
    QSignalSpy errors(module.get(), &VPNModule::vpnError);
    ASSERT_TRUE(QTest::qWaitFor([&errors] { return !errors.isEmpty(); }, 5000));
    EXPECT_TRUE(module->property("daemonRefusal").toString().isEmpty());
    errors.clear();
    module->connectToVPN();
    ASSERT_TRUE(QTest::qWaitFor([&errors] { return !errors.isEmpty(); }, 5000));
    EXPECT_EQ(errors.at(0).at(0).toString(), cannotConnect);
}
