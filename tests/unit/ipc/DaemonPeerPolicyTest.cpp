// Which peers each end of the daemon protocol talks to, and what a refused user reads.
#include "DaemonProtocolFixture.h"
#include "ScriptedDaemon.h"
#include "SignalWait.h"
#include "TestPaths.h"
#include "TextRecorder.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/PeerPolicy.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

class DaemonPeerPolicyTest : public DaemonProtocolFixture { };

} // namespace

TEST_F(DaemonPeerPolicyTest, SecondClientIsForbiddenAndTheFirstIsUndisturbed)
{
    auto daemon = startDaemon();
    QSignalSpy clientConnected(daemon.get(), &DaemonEndpoint::clientConnected);
    QSignalSpy clientDisconnected(daemon.get(), &DaemonEndpoint::clientDisconnected);
    auto first = startClient();
    ASSERT_TRUE(waitConnected(*first));

    auto second = startClient();
    QSignalSpy forbidden(endpointOf(*second), &ClientEndpoint::forbiddenReceived);
    TextRecorder recorder(*second);
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(forbidden.count(), 1);
    EXPECT_EQ(recorder.texts(),
        QStringList({ QStringLiteral("error: ") + refusedConnection, QStringLiteral("error: ") + cannotConnect,
            QStringLiteral("error: ") + closedConnection }));
    EXPECT_FALSE(second->isConnected());
    EXPECT_EQ(second->refusal(), refusedConnection);

    // The first client still talks both ways.
    QSignalSpy logout(daemon.get(), &DaemonEndpoint::logoutReceived);
    QSignalSpy message(first.get(), &DaemonConnection::vpnMessage);
    first->sendLogout();
    ASSERT_TRUE(logout.wait(5000));
    daemon->sendVPNMessage(QStringLiteral("u1"), QStringLiteral("still here"));
    ASSERT_TRUE(message.wait(5000));
    EXPECT_TRUE(first->isConnected());
    EXPECT_EQ(clientConnected.count(), 1);
    EXPECT_EQ(clientDisconnected.count(), 0);

    // Once the first has gone, the second one's next attempt is served.
    first.reset();
    ASSERT_TRUE(clientDisconnected.wait(5000));
    QTimer* timer = reconnectTimer(*second);
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(waitConnected(*second));
    EXPECT_EQ(clientConnected.count(), 2);
    EXPECT_TRUE(second->refusal().isEmpty()) << "served at last: no longer refused";
}

TEST_F(DaemonPeerPolicyTest, DaemonOfAnotherUserIsNotTalkedTo)
{
    auto daemon = startDaemon();
    QSignalSpy clientDisconnected(daemon.get(), &DaemonEndpoint::clientDisconnected);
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
    EXPECT_TRUE(reconnectTimer(*client)->isActive());

    client->sendLogout();
    EXPECT_EQ(recorder.texts().last(), QStringLiteral("error: ") + cannotConnect);
}

// What a refused user reads, by what the daemon says in its refusal: only a user outside the group
// that the daemon serves is told how to get in, and the group named is the one the daemon says it
// serves (it may have been given another than this build's), not the one the client expected
// ("vpn-users" here). A daemon from before the group was named leaves the expected one.
namespace {
QString servesOnly(const QString& group)
{
    return QStringLiteral("The local service serves only members of the group \"%1\". Ask an administrator to add "
                          "you to it, then log out and log in again.")
        .arg(group);
}

} // namespace

struct RefusalCase {
    const char* name;
    QVariantMap forbidden;
    QString text;
};

class RefusalTextTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(RefusalTextTest, ExplainsWhatTheUserCanDo)
{
    ScriptedDaemon daemon(suffix);
    auto client = startClient();
    client->expectDaemonPolicy(PeerPolicy({ ::geteuid() + 1 }, std::nullopt), QStringLiteral("vpn-users"));
    QSignalSpy refusal(client.get(), &DaemonConnection::refusalChanged);
    TextRecorder recorder(*client);
    ASSERT_TRUE(daemon.waitForClient());
    QVariantMap forbidden = GetParam().forbidden;
    forbidden.insert(DaemonEndpoint::notificationTypeKey, DaemonEndpoint::notificationForbidden);
    daemon.send(forbidden);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + GetParam().text }));
    EXPECT_FALSE(client->isConnected());
    // The reason stays for the window to show, whatever screen it is on.
    ASSERT_EQ(refusal.count(), 1);
    EXPECT_EQ(refusal.at(0).at(0).toString(), GetParam().text);
    EXPECT_EQ(client->refusal(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTextTest,
    ::testing::Values(RefusalCase { "NotAMember", { { "served_group", "nogroup" } }, servesOnly("nogroup") },
        // A member through its own group is refused for another reason (e.g. a second client).
        RefusalCase { "MemberOfTheServedGroup", { { "served_group", PeerPolicy({}, ::getegid()).groupName() } },
            refusedConnection },
        RefusalCase { "NoGroupServed", { { "served_group", "" } },
            QStringLiteral("The local service serves only root. Ask an administrator to give you access.") },
        RefusalCase { "OlderDaemonNamesNoGroup", {}, servesOnly("vpn-users") }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The daemon's end: its refusal names the group it serves.
TEST_F(DaemonPeerPolicyTest, DaemonNamesTheGroupItServes)
{
    auto daemon = startDaemon(PeerPolicy({ ::geteuid() + 1 }, PeerPolicy::groupId(QStringLiteral("nogroup"))));
    ClientEndpoint client(TestPaths::daemonSocketPlace(suffix), ::geteuid(), nullptr);
    QSignalSpy forbidden(&client, &ClientEndpoint::forbiddenReceived);
    ASSERT_TRUE(forbidden.wait(5000));
    EXPECT_EQ(forbidden.at(0).at(0).value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("nogroup")));
}

// The refusal is kept while the daemon keeps refusing (its repeats every five seconds are no news),
// every command that cannot be sent gives it instead of the plain text, and it ends when the daemon
// goes away.
TEST_F(DaemonPeerPolicyTest, RefusalStaysWhileTheDaemonRefusesAndEndsWithIt)
{
    const std::optional<gid_t> nogroup = PeerPolicy::groupId(QStringLiteral("nogroup"));
    ASSERT_TRUE(nogroup.has_value());
    auto daemon = startDaemon(PeerPolicy({ ::geteuid() + 1 }, nogroup));
    auto client = startClient();
    client->expectDaemonPolicy(PeerPolicy({ ::geteuid() + 1 }, std::nullopt), QStringLiteral("vpn-users"));
    QSignalSpy refusal(client.get(), &DaemonConnection::refusalChanged);
    QSignalSpy forbidden(endpointOf(*client), &ClientEndpoint::forbiddenReceived);
    QSignalSpy unavailable(endpointOf(*client), &ClientEndpoint::daemonUnavailable);
    TextRecorder recorder(*client);
    ASSERT_TRUE(refusal.wait(5000));
    const QString text = client->refusal();
    EXPECT_TRUE(text.contains(QStringLiteral("\"nogroup\""))) << text.toStdString();
    ASSERT_EQ(forbidden.count(), 1);

    recorder.clear();
    client->sendConnect(sampleConfiguration());
    client->sendLogout();
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + text, QStringLiteral("error: ") + text }));

    // Two more attempts, two more refusals, but the same reason.
    QTimer* timer = reconnectTimer(*client);
    for (int attempt = 2; attempt <= 3; ++attempt) {
        ASSERT_TRUE(QTest::qWaitFor([timer] { return timer->isActive(); }, 5000));
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout");
        ASSERT_TRUE(QTest::qWaitFor([&] { return forbidden.count() == attempt && timer->isActive(); }, 5000));
    }
    EXPECT_EQ(refusal.count(), 1);
    EXPECT_EQ(client->refusal(), text);

    // Gone: an attempt that reaches nothing ends the refusal.
    daemon.reset();
    const int failures = unavailable.count();
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(QTest::qWaitFor([&refusal] { return refusal.count() == 2; }, 5000));
    EXPECT_EQ(unavailable.count(), failures + 1);
    EXPECT_TRUE(client->refusal().isEmpty());
    EXPECT_TRUE(refusal.at(1).at(0).toString().isEmpty());
    recorder.clear();
    client->sendLogout();
    EXPECT_EQ(recorder.texts(), QStringList({ QStringLiteral("error: ") + cannotConnect }));
}
