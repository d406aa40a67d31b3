// How the daemon answers and logs refused peers, and the log of refusals that counts repeats.
#include "DaemonProtocolFixture.h"
#include "LogCapture.h"

#include "ipc/DaemonEndpoint.h"
#include "ipc/MessagesStream.h"
#include "ipc/PeerPolicy.h"
#include "ipc/RefusalLog.h"

#include <QLocalSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A raw peer: connects, reads until the daemon closes the connection and returns what it got.
QByteArray bytesOfRefusedPeer(const QString& socketName)
{
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    QByteArray bytes;
    const bool closed = QTest::qWaitFor(
        [&] {
            bytes += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        5000);
    return closed ? bytes + socket.readAll() : QByteArray();
}

class RefusedPeerTest : public DaemonProtocolFixture { };

} // namespace

TEST_F(RefusedPeerTest, RefusedPeersGetOneFrameEncryptedOnceAndOneLogLine)
{
    auto daemon = startDaemon(PeerPolicy({ ::geteuid() + 1 }, std::nullopt));
    const LogCapture capture;

    const QByteArray first = bytesOfRefusedPeer(daemon->socketName());
    QByteArray buffer = first;
    QVariantMap message;
    ASSERT_EQ(MessagesStream::deserialize(buffer, message), MessagesStream::MessageDecoded);
    // A daemon that serves no group says so with an empty name.
    EXPECT_EQ(message,
        QVariantMap({ { QStringLiteral("notification"), QStringLiteral("FORBIDDEN") },
            { QStringLiteral("served_group"), QString() } }));
    // Byte for byte the same frame (nonce included): it was encrypted once, not per peer.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(bytesOfRefusedPeer(daemon->socketName()), first) << i;
    }

    const QString refusal = QStringLiteral("Client refused: user %1 is not allowed").arg(::geteuid());
    EXPECT_EQ(capture.linesContaining(refusal).size(), 1) << capture.text().toStdString();
    EXPECT_TRUE(capture.linesContaining(QStringLiteral("FORBIDDEN")).isEmpty());

    // The repeats are counted and reported once a minute.
    auto* refusals = daemon->findChild<RefusalLog*>();
    ASSERT_NE(refusals, nullptr);
    EXPECT_TRUE(refusals->reportTimer().isActive());
    EXPECT_EQ(refusals->reportTimer().interval(), 60 * 1000);
    QMetaObject::invokeMethod(const_cast<QTimer*>(&refusals->reportTimer()), "timeout");
    EXPECT_EQ(capture.linesContaining(refusal + QStringLiteral(" (300 more in the last minute)")).size(), 1);
    EXPECT_EQ(capture.linesContaining(refusal).size(), 2);
}

TEST(RefusalLogTest, WritesEachLineOnceThenCountsItsRepeatsPerMinute)
{
    QStringList written;
    RefusalLog refusals([&written](const QString& line) { written << line; }, nullptr);
    EXPECT_FALSE(refusals.reportTimer().isActive());
    refusals.refused(QStringLiteral("A"));
    refusals.refused(QStringLiteral("B"));
    EXPECT_EQ(written, QStringList({ QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_FALSE(refusals.reportTimer().isActive()) << "nothing to report yet";

    refusals.refused(QStringLiteral("A"));
    refusals.refused(QStringLiteral("A"));
    EXPECT_EQ(written.size(), 2);
    EXPECT_TRUE(refusals.reportTimer().isActive());
    refusals.reportRepeats();
    EXPECT_EQ(written.mid(2), QStringList({ QStringLiteral("A (2 more in the last minute)") }));
    EXPECT_FALSE(refusals.reportTimer().isActive());

    // A quiet minute reports nothing; later repeats are counted afresh.
    refusals.reportRepeats();
    EXPECT_EQ(written.size(), 3);
    refusals.refused(QStringLiteral("B"));
    refusals.reportRepeats();
    EXPECT_EQ(written.last(), QStringLiteral("B (1 more in the last minute)"));

    // The set of remembered lines is bounded: beyond it, new lines are only counted together.
    for (int i = 0; i < RefusalLog::MaxDistinctLines + 5; ++i) {
        refusals.refused(QStringLiteral("user %1").arg(i));
    }
    EXPECT_EQ(written.size(), 4 + RefusalLog::MaxDistinctLines - 2);
    refusals.reportRepeats();
    EXPECT_EQ(written.last(), QStringLiteral("7 more connections refused in the last minute"));
}
