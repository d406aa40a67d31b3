// The transport and the request framework over real HTTPS: the stand-in service runs as a process
// on 127.0.0.1 and is trusted only through LUMENHARBOR_CA_CERTS, read when the first
// NetworkManager of the process is made.
#include "network/DownloadRequest.h"
#include "network/NetworkManager.h"
#include "network/NetworkOperation.h"
#include "network/NetworkReplyTimeout.h"
#include "network/NetworkRequest.h"

#include "LogCapture.h"
#include "SignalWait.h"
#include "StandinEnvironment.h"

#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

StandinProcess*& standin = StandinEnvironment::instance;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandinEnvironment);

const QString notificationsPath = QStringLiteral("/account-api/notifications");
const QString supportPath = QStringLiteral("/website/support");

// Keeps the service's origin and replaces only its path, so url(supportPath) is that origin with
// the path /website/support.
QUrl url(const QString& path)
{
    QUrl result = standin->origin();
    result.setPath(path);
    return result;
}

// Returns the "params" map of one received-request record; an entry without it gives an empty map,
// so a comparison fails instead of crashing.
QVariantMap receivedParams(const QVariant& entry)
{
    return entry.toMap().value(QStringLiteral("params")).toMap();
}

// Header names are compared case-insensitively because HTTP header names are case-insensitive; a
// missing header returns a null QString, which differs from every non-empty expected value.
QString receivedHeader(const QVariant& entry, const QString& name)
{
    const QVariantMap headers = entry.toMap().value(QStringLiteral("headers")).toMap();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.value().toString();
        }
    }
    return QString();
}

// The keys in the order the server received them, found in the raw record (a parsed JSON object
// would sort them).
std::vector<int> keyPositions(const QByteArray& raw, const QStringList& keys)
{
    // One position per key in the order given; indexOf gives -1 for a key that is absent from the
    // raw record.
    std::vector<int> positions;
    for (const QString& key : keys) {
        // The pattern is the quoted key followed by a colon and a space, so the same text inside a
        // value is not matched.
        positions.push_back(raw.indexOf(QStringLiteral("\"%1\": ").arg(key).toUtf8()));
    }
    return positions;
}

// Each test gets its own NetworkManager and a server that has just been reset; a missing or
// stopped server process fails in SetUp instead of timing out later.
class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(standin, nullptr);
        ASSERT_TRUE(standin->isRunning());
        // The tests count received requests per path and inject faults, so the reset must succeed
        // before any of that is trusted.
        ASSERT_TRUE(standin->reset());
    }

    // The timeout tests look up the live QNetworkReply objects among this manager's children.
    NetworkManager manager;
};

// Owns the operation and spies on both of its outcome signals from construction on; members are
// destroyed in reverse order, so both spies go before the operation.
struct Outcome {
    std::unique_ptr<NetworkOperation> operation;
    std::unique_ptr<QSignalSpy> succeed;
    std::unique_ptr<QSignalSpy> failed;

    explicit Outcome(NetworkOperation* op)
        : operation(op)
        , succeed(std::make_unique<QSignalSpy>(op, &NetworkOperation::operationSucceed))
        , failed(std::make_unique<QSignalSpy>(op, &NetworkOperation::operationFailed))
    {
    }
    // As used here, true means one of the two signals arrived within timeoutMs, 15 s by default.
    bool wait(int timeoutMs = 15000) { return SignalWait::any({ succeed.get(), failed.get() }, timeoutMs); }
};

// The keys are checked to arrive in alphabetical order; "alpha" holds '+', a space, "%41", '&',
// '=' and a non-ASCII letter, which must all be encoded to come back unchanged, and "mid" is empty
// but must still be sent.
const NetworkManager::StringMap orderParams { { QStringLiteral("zeta"), QStringLiteral("26") },
    { QStringLiteral("alpha"), QStringLiteral("a+b %41&c=d é") }, { QStringLiteral("mid"), QStringLiteral("") } };

TEST_F(HttpsTest, PostSendsTheFormAsBodyInKeyOrderWithTheFixedHeaders)
{
    Outcome outcome(
        manager.post(url(notificationsPath), { { QStringLiteral("X-Extra"), QStringLiteral("1") } }, orderParams));
    ASSERT_TRUE(outcome.wait());
    // operationSucceed carries (status, body) and operationFailed carries (status, error text,
    // cancelled); on failure the error text is printed.
    ASSERT_EQ(outcome.succeed->count(), 1) << outcome.failed->value(0).value(1).toString().toStdString();
    EXPECT_EQ(outcome.succeed->at(0).at(0).toInt(), 200);
    EXPECT_TRUE(outcome.succeed->at(0).at(1).toByteArray().contains("notifications"));

    const QVariantList received = standin->received(notificationsPath);
    ASSERT_EQ(received.size(), 1);
    const QVariant entry = received.first();
    EXPECT_EQ(entry.toMap().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    // The expected value is built as a QVariantMap to match receivedParams; map equality ignores
    // order, which keyPositions checks separately below.
    QVariantMap expected;
    for (auto it = orderParams.cbegin(); it != orderParams.cend(); ++it) {
        expected.insert(it.key(), it.value());
    }
    EXPECT_EQ(receivedParams(entry), expected);
    EXPECT_EQ(
        receivedHeader(entry, QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(receivedHeader(entry, QStringLiteral("User-Agent")), QStringLiteral("Lumenharbor/2.21.0 (linux)"));
    EXPECT_EQ(receivedHeader(entry, QStringLiteral("X-Extra")), QStringLiteral("1"));

    // The parsed record loses the order in which the server received the keys, so the raw record
    // is searched.
    const auto positions = keyPositions(standin->lastReceivedRaw(notificationsPath),
        { QStringLiteral("alpha"), QStringLiteral("mid"), QStringLiteral("zeta") });
    // Only the first position needs a non-negative check: alpha < mid < zeta with alpha >= 0 makes
    // all three present, whereas -1 for alpha alone would pass both EXPECT_LT checks.
    ASSERT_GE(positions.at(0), 0);
    EXPECT_LT(positions.at(0), positions.at(1));
    EXPECT_LT(positions.at(1), positions.at(2));
}

TEST_F(HttpsTest, GetSendsTheFormAsQueryAndStillTheFormContentType)
{
    Outcome outcome(manager.get(url(supportPath), {}, orderParams));
    ASSERT_TRUE(outcome.wait());
    ASSERT_EQ(outcome.succeed->count(), 1);
    EXPECT_TRUE(outcome.succeed->at(0).at(1).toByteArray().contains("<html"));

    const QVariantList received = standin->received(supportPath);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().toMap().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(
        receivedParams(received.first()).value(QStringLiteral("alpha")).toString(), QStringLiteral("a+b %41&c=d é"));
    // A count of 3 shows that the empty "mid" value is still sent as a query key.
    EXPECT_EQ(receivedParams(received.first()).size(), 3);
    EXPECT_EQ(receivedHeader(received.first(), QStringLiteral("Content-Type")),
        QStringLiteral("application/x-www-form-urlencoded"));
    const auto positions = keyPositions(standin->lastReceivedRaw(supportPath),
        { QStringLiteral("alpha"), QStringLiteral("mid"), QStringLiteral("zeta") });
    ASSERT_GE(positions.at(0), 0);
    EXPECT_LT(positions.at(0), positions.at(1));
    EXPECT_LT(positions.at(1), positions.at(2));
}

TEST_F(HttpsTest, ErrorStatusesFailWithTheStatusAndNotCancelled)
{
    // Every POST to this path now answers 503; the failure must carry that status and a non-empty
    // text, and cancelled must be false.
    ASSERT_TRUE(standin->fault(notificationsPath, { { QStringLiteral("status"), QStringLiteral("503") } }));
    Outcome server(manager.post(url(notificationsPath), {}, {}));
    ASSERT_TRUE(server.wait());
    ASSERT_EQ(server.failed->count(), 1);
    EXPECT_EQ(server.failed->at(0).at(0).toInt(), 503);
    EXPECT_FALSE(server.failed->at(0).at(1).toString().isEmpty());
    EXPECT_FALSE(server.failed->at(0).at(2).toBool());

    // A path the server does not know gives a plain 404 without any fault, and is likewise not
    // reported as cancelled.
    Outcome missing(manager.post(url(QStringLiteral("/account-api/no-such-endpoint")), {}, {}));
    ASSERT_TRUE(missing.wait());
    ASSERT_EQ(missing.failed->count(), 1);
    EXPECT_EQ(missing.failed->at(0).at(0).toInt(), 404);
    EXPECT_FALSE(missing.failed->at(0).at(2).toBool());
}

TEST_F(HttpsTest, StalledReplyIsClosedByItsTenSecondTimeout)
{
    // The server holds the request for 60 s, far past the 10 s reply timeout, so only the timer
    // can end the exchange.
    ASSERT_TRUE(standin->fault(notificationsPath, { { QStringLiteral("stall_seconds"), QStringLiteral("60") } }));
    Outcome outcome(manager.post(url(notificationsPath), {}, {}));

    // The reply is found as a child of the manager, and the only QTimer below it must belong to a
    // NetworkReplyTimeout.
    const QList<QNetworkReply*> replies = manager.findChildren<QNetworkReply*>();
    ASSERT_EQ(replies.size(), 1);
    const QList<QTimer*> timers = replies.first()->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    QTimer* timer = timers.first();
    ASSERT_NE(qobject_cast<NetworkReplyTimeout*>(timer->parent()), nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10000);

    // Wait until the server holds the request, then let the timeout fire now.
    ASSERT_TRUE(QTest::qWaitFor([] { return !standin->received(notificationsPath).isEmpty(); }, 10000));
    // Emitting timeout directly stands in for the 10 s wait; the failure must then come within 2
    // s, with status 0 and cancelled true, which sets it apart from an HTTP error.
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(outcome.wait(2000));
    ASSERT_EQ(outcome.failed->count(), 1);
    EXPECT_EQ(outcome.succeed->count(), 0);
    EXPECT_EQ(outcome.failed->at(0).at(0).toInt(), 0);
    EXPECT_TRUE(outcome.failed->at(0).at(2).toBool());
    // The reply is released with the outcome, its timeout with it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return manager.findChildren<QNetworkReply*>().isEmpty(); }, 2000));
}

TEST_F(HttpsTest, DestroyedOperationAbortsItsExchange)
{
    ASSERT_TRUE(standin->fault(notificationsPath, { { QStringLiteral("stall_seconds"), QStringLiteral("60") } }));
    // The manager returns a raw pointer; the unique_ptr takes ownership so that reset() deletes
    // the operation while its reply is still pending.
    auto operation = std::unique_ptr<NetworkOperation>(manager.post(url(notificationsPath), {}, {}));
    ASSERT_EQ(manager.findChildren<QNetworkReply*>().size(), 1);
    operation.reset();
    // The reply must disappear from the manager's children once the operation is gone, even though
    // the server would still hold the request for a minute.
    EXPECT_TRUE(QTest::qWaitFor([this] { return manager.findChildren<QNetworkReply*>().isEmpty(); }, 2000));
}

// --- request framework -------------------------------------------------------------------------

struct RequestSpies {
    // A QPointer, so the request can be checked for deletion without risking a dangling pointer.
    QPointer<NetworkRequest> request;
    QSignalSpy completed;
    QSignalSpy failed;

    explicit RequestSpies(NetworkRequest* r)
        : request(r)
        , completed(r, &NetworkRequest::completed)
        , failed(r, &NetworkRequest::failed)
    {
    }
    bool wait(int timeoutMs) { return SignalWait::any({ &completed, &failed }, timeoutMs); }
};

TEST_F(HttpsTest, BadGatewayIsTriedThreeTimesWithWaitsOfOneAndTwoSeconds)
{
    // Every attempt at this path answers 502, so the request runs out of attempts: the first try
    // plus two retries.
    ASSERT_TRUE(standin->fault(notificationsPath,
        { { QStringLiteral("status"), QStringLiteral("502") }, { QStringLiteral("count"), QStringLiteral("0") } }));
    const LogCapture log;
    RequestSpies spies(
        NetworkRequest::post(&manager, QStringLiteral("Https502"), url(notificationsPath), {}, {}, &manager));
    // 20 s covers three attempts plus the 1 s and 2 s waits between them.
    ASSERT_TRUE(spies.wait(20000));
    // Nothing more after the last attempt.
    EXPECT_FALSE(QTest::qWaitFor([&] { return standin->received(notificationsPath).size() > 3; }, 2500));
    EXPECT_EQ(spies.failed.count(), 1);
    EXPECT_EQ(spies.completed.count(), 0);

    const QVariantList received = standin->received(notificationsPath);
    ASSERT_EQ(received.size(), 3);
    // Each record carries its arrival time in seconds.
    const double first = received.at(0).toMap().value(QStringLiteral("time")).toDouble();
    const double second = received.at(1).toMap().value(QStringLiteral("time")).toDouble();
    const double third = received.at(2).toMap().value(QStringLiteral("time")).toDouble();
    // Lower bounds only (coarse timers may fire up to 5 % early): the waits happened.
    EXPECT_GE(second - first, 0.9);
    EXPECT_GE(third - second, 1.8);

    EXPECT_EQ(log.linesContaining(QStringLiteral("Request 'Https502' restarted (retry no 2)")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Request 'Https502' restarted (retry no 3)")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Restart request 'Https502' in 1 seconds")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Restart request 'Https502' in 2 seconds")).size(), 1);
    // Other test processes may log to the same file: only this request's lines count.
    EXPECT_EQ(log.linesContaining(QStringLiteral("'Https502'")).filter(QStringLiteral("(HTTP status: 502)")).size(), 3);
}

// Parameterised by the HTTP status that every attempt receives.
class ClientErrorTest : public HttpsTest, public ::testing::WithParamInterface<int> { };

TEST_P(ClientErrorTest, IsNotRetried)
{
    ASSERT_TRUE(standin->fault(notificationsPath,
        { { QStringLiteral("status"), QString::number(GetParam()) },
            { QStringLiteral("count"), QStringLiteral("0") } }));
    RequestSpies spies(
        NetworkRequest::post(&manager, QStringLiteral("HttpsClientError"), url(notificationsPath), {}, {}, &manager));
    ASSERT_TRUE(spies.wait(15000));
    ASSERT_EQ(spies.failed.count(), 1);
    EXPECT_FALSE(spies.failed.at(0).at(0).toString().isEmpty());
    // A retry would come after a second.
    EXPECT_FALSE(QTest::qWaitFor([&] { return standin->received(notificationsPath).size() > 1; }, 1500));
    EXPECT_EQ(standin->received(notificationsPath).size(), 1);
    EXPECT_EQ(spies.failed.count(), 1);
}

// Both a missing resource and an authorization failure end the request after a single attempt.
INSTANTIATE_TEST_SUITE_P(Statuses, ClientErrorTest, ::testing::Values(404, 401));

// Parameterised by a response body that is not a JSON object.
class NotAnObjectTest : public HttpsTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(NotAnObjectTest, FailsAtOnce)
{
    ASSERT_TRUE(standin->fault(notificationsPath,
        { { QStringLiteral("body"), QString::fromUtf8(GetParam()) },
            { QStringLiteral("count"), QStringLiteral("0") } }));
    RequestSpies spies(
        NetworkRequest::post(&manager, QStringLiteral("HttpsBody"), url(notificationsPath), {}, {}, &manager));
    ASSERT_TRUE(spies.wait(15000));
    ASSERT_EQ(spies.failed.count(), 1);
    EXPECT_EQ(spies.failed.at(0).at(0).toString(), QStringLiteral("Cannot parse server response"));
    // A single received request means a parse failure is not retried.
    EXPECT_EQ(standin->received(notificationsPath).size(), 1);
}

// A JSON array, JSON null and HTML: none of them is a JSON object.
INSTANTIATE_TEST_SUITE_P(Bodies, NotAnObjectTest, ::testing::Values("[]", "null", "<html>not json</html>"));

// The one test that lets the 10-second reply timeout run at its real length.
TEST_F(HttpsTest, TimedOutFirstAttemptIsRetriedAndCompletes)
{
    // The first attempt stalls until its real 10 s timeout; the retry 1 s later must be answered,
    // so completion falls near 11 s, inside the 30 s wait.
    ASSERT_TRUE(standin->fault(notificationsPath, { { QStringLiteral("stall_seconds"), QStringLiteral("30") } }));
    const LogCapture log;
    RequestSpies spies(
        NetworkRequest::post(&manager, QStringLiteral("HttpsStall"), url(notificationsPath), {}, {}, &manager));
    ASSERT_TRUE(spies.wait(30000));
    EXPECT_EQ(spies.completed.count(), 1);
    EXPECT_EQ(spies.failed.count(), 0);
    EXPECT_TRUE(spies.completed.at(0).at(0).toMap().contains(QStringLiteral("notifications")));
    // Two requests: the timed-out attempt and the retry that succeeded.
    EXPECT_EQ(standin->received(notificationsPath).size(), 2);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Request 'HttpsStall' failed:")).size(), 1);
    // The timed-out attempt is logged with status 0, as for the forced timeout above.
    EXPECT_EQ(log.linesContaining(QStringLiteral("'HttpsStall'")).filter(QStringLiteral("(HTTP status: 0)")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Restart request 'HttpsStall' in 1 seconds")).size(), 1);
}

// --- downloads ---------------------------------------------------------------------------------

TEST_F(HttpsTest, DownloadWritesTheBodyToTheFile)
{
    // A 100000-byte file is written at the target path first, so the test can see whether the
    // download replaces it.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("icon.png"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(100000, 'x')); // longer than the icon: must be truncated
    stale.close();

    // Starts without further calls; the spies are attached before the event loop runs, so no
    // signal is missed.
    DownloadRequest download(&manager, url(QStringLiteral("/website/icons/android.png")), path, nullptr);
    QSignalSpy completed(&download, &DownloadRequest::completed);
    QSignalSpy failed(&download, &DownloadRequest::failed);
    ASSERT_TRUE(SignalWait::any({ &completed, &failed }, 15000));
    ASSERT_EQ(completed.count(), 1);
    // completed carries the target path.
    EXPECT_EQ(completed.at(0).at(0).toString(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file must begin with the PNG signature.
    EXPECT_TRUE(content.startsWith("\x89PNG\r\n\x1a\n"));
    // A size under 100000 shows the old content was truncated and not just overwritten from the
    // start.
    EXPECT_LT(content.size(), 100000);
}

TEST_F(HttpsTest, DownloadFailures)
{
    QTemporaryDir directory;
    struct Case {
        QString path;
        QString target;
    };
    // Two targets: one in a subdirectory that was never created, and one for a URL the server does
    // not have.
    const Case cases[] = {
        // Into a directory that does not exist: the file's own error text.
        { QStringLiteral("/website/icons/android.png"), directory.filePath(QStringLiteral("missing/icon.png")) },
        // Not found, and not retried.
        { QStringLiteral("/website/icons/none.png"), directory.filePath(QStringLiteral("none.png")) },
    };
    for (const Case& c : cases) {
        DownloadRequest download(&manager, url(c.path), c.target, nullptr);
        QSignalSpy completed(&download, &DownloadRequest::completed);
        QSignalSpy failed(&download, &DownloadRequest::failed);
        ASSERT_TRUE(SignalWait::any({ &completed, &failed }, 15000));
        EXPECT_EQ(completed.count(), 0) << c.path.toStdString();
        ASSERT_EQ(failed.count(), 1);
        EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
        // On either failure no file, not even an empty one, is left at the target.
        EXPECT_FALSE(QFile::exists(c.target));
        if (c.target.contains(QLatin1String("missing/"))) {
            // Opening the same path again reproduces the file error, whose text must match the
            // download's failure text word for word.
            QFile probe(c.target);
            EXPECT_FALSE(probe.open(QIODevice::WriteOnly));
            EXPECT_EQ(failed.at(0).at(0).toString(), probe.errorString());
        }
    }
    // Only one request for the missing icon had reached the server when the failure was reported.
    EXPECT_EQ(standin->received(QStringLiteral("/website/icons/none.png")).size(), 1);
}

} // namespace
