#include "LocalSocketPair.h"

#include "BuildConfig.h"
#include "core/Crypto.h"
#include "ipc/MessagesStream.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const QString providerId = QString::fromLatin1(BuildConfig::providerId);
const QString streamKeyText = QStringLiteral("linux:%1:2.21.0").arg(providerId);

QVariantMap numbered(int n)
{
    return { { QStringLiteral("notification"), QStringLiteral("VPN_MESSAGE") }, { QStringLiteral("n"), n } };
}

// A frame built by hand, independent of MessagesStream::serialize.
QByteArray frameOf(const QByteArray& plainText, const QString& keyText = streamKeyText)
{
    QByteArray blob;
    EXPECT_TRUE(Crypto::encrypt(keyText, QString::fromUtf8(plainText), blob));
    return QByteArrayLiteral("HEAD") + blob + QByteArrayLiteral("TAIL");
}

QByteArray frameOf(const QVariantMap& message, const QString& keyText = streamKeyText)
{
    return frameOf(QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact), keyText);
}

class MessagesStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.isConnected());
        stream = std::make_unique<MessagesStream>(&pair.far(), nullptr);
    }

    LocalSocketPair pair;
    std::unique_ptr<MessagesStream> stream;
};

} // namespace

TEST(MessagesStreamFormatTest, FrameIsHeadBlobTailUnderTheStreamKey)
{
    const QByteArray frame = MessagesStream::serialize(numbered(7));
    ASSERT_TRUE(frame.startsWith("HEAD"));
    ASSERT_TRUE(frame.endsWith("TAIL"));
    QString plain;
    ASSERT_TRUE(Crypto::decrypt(streamKeyText, frame.mid(4, frame.size() - 8), plain));
    EXPECT_EQ(plain, QStringLiteral(R"({"n":7,"notification":"VPN_MESSAGE"})"));

    QByteArray buffer = frameOf(numbered(8)) + "rest";
    QVariantMap message;
    EXPECT_EQ(MessagesStream::deserialize(buffer, message), MessagesStream::MessageDecoded);
    EXPECT_EQ(message, numbered(8));
    EXPECT_EQ(buffer, QByteArray("rest"));
}

TEST(MessagesStreamFormatTest, BufferWithoutHeadIsClearedAbove65535Bytes)
{
    QVariantMap message;
    QByteArray kept(65535, 'x');
    EXPECT_EQ(MessagesStream::deserialize(kept, message), MessagesStream::NeedMoreData);
    EXPECT_EQ(kept.size(), 65535);

    QByteArray cleared(65536, 'x');
    EXPECT_EQ(MessagesStream::deserialize(cleared, message), MessagesStream::NeedMoreData);
    EXPECT_TRUE(cleared.isEmpty());

    // Shorter than the two markers: not even searched.
    QByteArray tiny("HEADTAI");
    EXPECT_EQ(MessagesStream::deserialize(tiny, message), MessagesStream::NeedMoreData);
    EXPECT_EQ(tiny, QByteArray("HEADTAI"));
}

TEST(MessagesStreamFormatTest, IncompleteFrameKeepsItsStartAndDropsWhatPrecedesIt)
{
    const QByteArray frame = frameOf(numbered(1));
    QByteArray buffer = "junk" + frame.left(frame.size() - 2);
    QVariantMap message;
    EXPECT_EQ(MessagesStream::deserialize(buffer, message), MessagesStream::NeedMoreData);
    EXPECT_EQ(buffer, frame.left(frame.size() - 2));
    buffer += frame.right(2);
    EXPECT_EQ(MessagesStream::deserialize(buffer, message), MessagesStream::MessageDecoded);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(MessagesStreamFormatTest, OversizedFrameIsDroppedUpToTheNextHead)
{
    QVariantMap message;
    // Exactly at the bound an unfinished frame still waits.
    QByteArray atBound = "HEAD" + QByteArray(MessagesStream::MaxFrameSize - 4, 'x');
    EXPECT_EQ(MessagesStream::deserialize(atBound, message), MessagesStream::NeedMoreData);
    EXPECT_EQ(atBound.size(), MessagesStream::MaxFrameSize);

    // One byte more and it is given up.
    QByteArray beyond = atBound + "x";
    EXPECT_EQ(MessagesStream::deserialize(beyond, message), MessagesStream::FrameDropped);
    EXPECT_TRUE(beyond.isEmpty());

    // A frame that follows an endless one survives, even when it is complete in the same buffer.
    const QByteArray good = frameOf(numbered(2));
    QByteArray both = "HEAD" + QByteArray(MessagesStream::MaxFrameSize, 'x') + good;
    EXPECT_EQ(MessagesStream::deserialize(both, message), MessagesStream::FrameDropped);
    EXPECT_EQ(both, good);
    EXPECT_EQ(MessagesStream::deserialize(both, message), MessagesStream::MessageDecoded);
    EXPECT_EQ(message, numbered(2));
}

TEST(MessagesStreamFormatTest, ResynchronisingOverManyStartMarkersTakesFewSteps)
{
    // Start markers only, twice the bound, then a frame: every marker begins a frame that ends at
    // that frame's "TAIL", and all but the last window's worth are too large.
    QByteArray buffer;
    for (int i = 0; i < MessagesStream::MaxFrameSize / 2; ++i) {
        buffer += "HEAD";
    }
    buffer += frameOf(numbered(3));

    QVariantMap message;
    int rounds = 0;
    int result = MessagesStream::FrameDropped;
    while (result == MessagesStream::FrameDropped && rounds < 100) {
        result = MessagesStream::deserialize(buffer, message);
        ++rounds;
    }
    // Not one step per marker: the oversized ones go at once, then the rest as one broken frame.
    EXPECT_LE(rounds, 3);
    EXPECT_EQ(result, MessagesStream::NeedMoreData);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(MessagesStreamTest, TwoFramesInOneReadGiveTwoMessagesInOrder)
{
    QSignalSpy received(stream.get(), &MessagesStream::received);
    ASSERT_TRUE(pair.writeAndDeliver(frameOf(numbered(1)) + frameOf(numbered(2))));
    // Both came out of the one read, before control went back to the event loop.
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(0).at(0).toMap(), numbered(1));
    EXPECT_EQ(received.at(1).at(0).toMap(), numbered(2));
}

TEST_F(MessagesStreamTest, ReceiverMayDestroyTheStreamMidRead)
{
    int received = 0;
    QObject::connect(stream.get(), &MessagesStream::received, [this, &received] {
        ++received;
        stream.reset();
    });
    // The second frame is still in the buffer when the first message's receiver destroys the
    // stream; reading must stop there rather than touch the destroyed stream.
    ASSERT_TRUE(pair.writeAndDeliver(frameOf(numbered(1)) + frameOf(numbered(2))));
    EXPECT_EQ(received, 1);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(MessagesStreamTest, FrameSplitOverManyReadsGivesOneMessageAfterItsTail)
{
    QSignalSpy received(stream.get(), &MessagesStream::received);
    const QByteArray frame = frameOf(numbered(3));
    const int piece = 7;
    for (int offset = 0; offset < frame.size(); offset += piece) {
        ASSERT_TRUE(pair.writeAndDeliver(frame.mid(offset, piece)));
        const bool complete = offset + piece >= frame.size();
        ASSERT_EQ(received.count(), complete ? 1 : 0) << "after byte " << offset + piece;
    }
    EXPECT_EQ(received.at(0).at(0).toMap(), numbered(3));
}

TEST_F(MessagesStreamTest, EndlessFrameIsBoundedAndTheNextFrameStillArrives)
{
    QSignalSpy received(stream.get(), &MessagesStream::received);
    // Four times the bound in pieces, as a hostile peer would trickle it.
    pair.near().write("HEAD");
    const QByteArray chunk(64 * 1024, 'x');
    for (int sent = 0; sent < 4 * MessagesStream::MaxFrameSize; sent += chunk.size()) {
        pair.near().write(chunk);
        pair.near().flush();
        QCoreApplication::processEvents();
    }
    pair.near().write(frameOf(numbered(4)));
    ASSERT_TRUE(received.wait(10000));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toMap(), numbered(4));
}

TEST_F(MessagesStreamTest, SendWritesOneFrameThatThePeerDecodes)
{
    MessagesStream nearStream(&pair.near(), nullptr);
    QSignalSpy received(stream.get(), &MessagesStream::received);
    nearStream.send(numbered(5));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toMap(), numbered(5));
}

TEST_F(MessagesStreamTest, PlainCloseEndsTheStreamOnceAsClosed)
{
    QSignalSpy closed(stream.get(), &MessagesStream::closed);
    QSignalSpy failed(stream.get(), &MessagesStream::failed);
    pair.near().disconnectFromServer();
    ASSERT_TRUE(closed.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    // Sending on an ended stream is harmless and writes nothing.
    stream->send(numbered(6));
}

TEST_F(MessagesStreamTest, SocketErrorEndsTheStreamOnceAsFailed)
{
    QSignalSpy closed(stream.get(), &MessagesStream::closed);
    QSignalSpy failed(stream.get(), &MessagesStream::failed);
    QSignalSpy nearDisconnected(&pair.near(), &QLocalSocket::disconnected);
    // A real error of a connected socket: nothing to read within a millisecond.
    EXPECT_FALSE(pair.far().waitForReadyRead(1));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    // The stream aborted its socket; the peer's end of it closes as well, which changes nothing.
    ASSERT_TRUE(!nearDisconnected.isEmpty() || nearDisconnected.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(pair.far().state(), QLocalSocket::UnconnectedState);
}

// A receiver may destroy the stream from whichever signal ends it; the stream must not touch
// itself afterwards (the sanitizer build catches any use of the freed stream).
struct DestroyingReceiverCase {
    const char* name;
    // Connects the receiver that destroys the stream and counts the signal.
    std::function<void(MessagesStream&, const std::function<void()>&)> listen;
    // Makes the stream end.
    std::function<void(LocalSocketPair&, MessagesStream&)> end;
};

class MessagesStreamDestroyedByReceiverTest : public MessagesStreamTest,
                                              public ::testing::WithParamInterface<DestroyingReceiverCase> { };

TEST_P(MessagesStreamDestroyedByReceiverTest, StreamIsNotTouchedAfterwards)
{
    int heard = 0;
    GetParam().listen(*stream, [this, &heard] {
        ++heard;
        stream.reset();
    });
    GetParam().end(pair, *stream);
    ASSERT_TRUE(QTest::qWaitFor([this] { return stream == nullptr; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, MessagesStreamDestroyedByReceiverTest,
    ::testing::Values(DestroyingReceiverCase { "FailedOnSocketError",
                          [](MessagesStream& stream, const std::function<void()>& destroy) {
                              QObject::connect(&stream, &MessagesStream::failed, destroy);
                          },
                          [](LocalSocketPair& pair, MessagesStream&) {
                              // A real error: nothing to read within a millisecond; the stream aborts its socket.
                              pair.far().waitForReadyRead(1);
                          } },
        DestroyingReceiverCase { "ClosedByThePeer",
            [](MessagesStream& stream, const std::function<void()>& destroy) {
                QObject::connect(&stream, &MessagesStream::closed, destroy);
            },
            [](LocalSocketPair& pair, MessagesStream&) { pair.near().disconnectFromServer(); } },
        DestroyingReceiverCase { "ReceivedWhileDrainingOnDisconnect",
            [](MessagesStream& stream, const std::function<void()>& destroy) {
                QObject::connect(&stream, &MessagesStream::received, destroy);
            },
            [](LocalSocketPair& pair, MessagesStream& stream) {
                // Unread until the peer has gone: the frame is only read by the drain on disconnect.
                QObject::disconnect(&pair.far(), &QLocalSocket::readyRead, &stream, nullptr);
                pair.near().write(frameOf(numbered(7)) + frameOf(numbered(8)));
                pair.near().disconnectFromServer();
            } }),
    [](const ::testing::TestParamInfo<DestroyingReceiverCase>& info) { return std::string(info.param.name); });

// Frames that must produce no message; each is followed by a good frame, which must.
struct DroppedFrameCase {
    const char* name;
    std::function<QByteArray()> bytes;
};

class MessagesStreamDroppedFrameTest : public MessagesStreamTest,
                                       public ::testing::WithParamInterface<DroppedFrameCase> { };

TEST_P(MessagesStreamDroppedFrameTest, ProducesNothingAndReadingGoesOn)
{
    QSignalSpy received(stream.get(), &MessagesStream::received);
    ASSERT_TRUE(pair.writeAndDeliver(GetParam().bytes() + frameOf(numbered(9))));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toMap(), numbered(9));
}

namespace {

// Another build's peer: its own crypto constants and key text.
QByteArray frameFromOtherBuild(const std::string& provider, const std::string& platform, const QString& keyText)
{
    const std::string ownProvider = Crypto::provider;
    const std::string ownPlatform = Crypto::platform;
    Crypto::setup(provider, platform);
    const QByteArray frame = frameOf(numbered(0), keyText);
    Crypto::setup(ownProvider, ownPlatform);
    return frame;
}

QByteArray withTailInPayload()
{
    const QByteArray frame = frameOf(numbered(0));
    return frame.left(20) + "TAIL" + frame.mid(20);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Frames, MessagesStreamDroppedFrameTest,
    ::testing::Values(DroppedFrameCase { "OtherVersion",
                          [] { return frameOf(numbered(0), QStringLiteral("linux:%1:2.21.1").arg(providerId)); } },
        DroppedFrameCase { "OtherPlatform",
            [] {
                return frameFromOtherBuild(
                    Crypto::provider, "macos", QStringLiteral("macos:%1:2.21.0").arg(providerId));
            } },
        DroppedFrameCase { "OtherProvider",
            [] {
                return frameFromOtherBuild(
                    "0123456789abcdef0123", "linux", QStringLiteral("linux:0123456789abcdef0123:2.21.0"));
            } },
        DroppedFrameCase { "GarbageOnly", [] { return QByteArray("xxTAILyy garbage"); } },
        DroppedFrameCase { "PayloadContainsTail", &withTailInPayload },
        DroppedFrameCase { "EmptyPayload", [] { return QByteArray("HEADTAIL"); } },
        DroppedFrameCase { "RandomPayload", [] { return QByteArray("HEAD") + QByteArray(64, '\x5a') + "TAIL"; } },
        DroppedFrameCase { "JsonArray", [] { return frameOf(QByteArray(R"([{"n":0}])")); } },
        DroppedFrameCase { "NotJson", [] { return frameOf(QByteArray("n=0")); } },
        DroppedFrameCase { "LongGarbage", [] { return QByteArray(60000, 'x'); } }),
    [](const ::testing::TestParamInfo<DroppedFrameCase>& info) { return std::string(info.param.name); });
