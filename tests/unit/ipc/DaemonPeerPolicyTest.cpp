// Which peers each end of the daemon protocol talks to, and what a refused user reads.
#include "DaemonProtocolFixture.h"
#include "SignalWait.h"
#include "TextRecorder.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonConnection.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/PeerPolicy.h"

#include <QSignalSpy>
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

// What a refused user reads depends on whether the client's own user is one the daemon should serve:
// only a user outside the group is told how to get in.
struct RefusalCase {
    const char* name;
    PeerPolicy expected;
    QString text;
};

class RefusalTextTest : public DaemonProtocolFixture, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(RefusalTextTest, ClientOutsideThePolicyIsForbidden)
{
    auto daemon = startDaemon(PeerPolicy({ ::geteuid() + 1 }, std::nullopt));
    QSignalSpy clientConnected(daemon.get(), &DaemonEndpoint::clientConnected);
    auto client = startClient();
    client->expectDaemonPolicy(GetParam().expected, QStringLiteral("vpn-users"));
    TextRecorder recorder(*client);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.texts().first(), QStringLiteral("error: ") + GetParam().text);
    EXPECT_EQ(clientConnected.count(), 0);
    EXPECT_FALSE(daemon->hasClient());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTextTest,
    ::testing::Values(
        RefusalCase { "NotAMember", PeerPolicy({ ::geteuid() + 1 }, std::nullopt),
            QStringLiteral("The local service serves only members of the group \"vpn-users\". Ask an administrator "
                           "to add you to it, then log out and log in again.") },
        // A member through its own group is refused for another reason (e.g. a second client).
        RefusalCase { "MemberOfTheGroup", PeerPolicy({ ::geteuid() + 1 }, ::getegid()), refusedConnection }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });
