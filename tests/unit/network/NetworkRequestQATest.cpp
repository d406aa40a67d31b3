// The request framework over the network test double: when attempts run, which outcomes are
// retried, the JSON-object check and the log lines.
#include "network/DownloadRequest.h"
#include "network/NetworkManager.h"
#include "network/NetworkManagerQA.h"
#include "network/NetworkRequest.h"

#include "LogCapture.h"
#include "SignalWait.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The only URL these requests use; whether one matches a mock depends on the method and the
// parameters.
const QUrl apiUrl(QStringLiteral("https://api.example.test/call"));

// Mocks are emptied before and after each test, and the double is switched off at the end.
class NetworkRequestQATest : public ::testing::Test {
protected:
    void SetUp() override { NetworkManagerQA::enable(); }
    void TearDown() override
    {
        NetworkManagerQA::enable();
        NetworkManagerQA::disable();
    }

    // Only creates a POST request to apiUrl without headers; as the first test shows, nothing is
    // sent until the event loop runs.
    NetworkRequest* start(const QString& name, const NetworkRequest::StringMap& params = {})
    {
        return NetworkRequest::post(&manager, name, apiUrl, {}, params, &manager);
    }

    NetworkManager manager;
};

TEST_F(NetworkRequestQATest, FirstAttemptRunsOnTheNextTurnAndDeliversTheObject)
{
    NetworkManagerQA::postOnce(apiUrl)
        .withParam(QStringLiteral("a"), QStringLiteral("1"))
        .returnJson({ { QStringLiteral("answer"), 42 }, { QStringLiteral("list"), QVariantList { 1, 2 } } });
    const LogCapture log;
    NetworkRequest* request = start(QStringLiteral("QAOk"), { { QStringLiteral("a"), QStringLiteral("1") } });
    QSignalSpy completed(request, &NetworkRequest::completed);
    QSignalSpy failed(request, &NetworkRequest::failed);
    // Nothing was sent yet: the once-mock is still registered.
    EXPECT_EQ(NetworkManagerQA::requests.size(), 1u);
    // No attempt has been made at this point, so attempts() is still 0.
    EXPECT_EQ(request->attempts(), 0);

    // QSignalSpy::wait runs the event loop, which starts the first attempt.
    ASSERT_TRUE(completed.wait());
    EXPECT_EQ(failed.count(), 0);
    const QVariantMap map = completed.at(0).at(0).toMap();
    EXPECT_EQ(map.value(QStringLiteral("answer")).toInt(), 42);
    EXPECT_EQ(map.value(QStringLiteral("list")).toList().size(), 2);
    // One attempt, and one "started" and one "succeed" log line for it.
    EXPECT_EQ(request->attempts(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[NETWORK] Request 'QAOk' started")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[NETWORK] Request 'QAOk' succeed")).size(), 1);
}

TEST_F(NetworkRequestQATest, GetUsesTheGetMock)
{
    NetworkManagerQA::getOnce(apiUrl).returnJson({ { QStringLiteral("via"), QStringLiteral("get") } });
    NetworkRequest* request = NetworkRequest::get(&manager, QStringLiteral("QAGet"), apiUrl, {}, {}, &manager);
    QSignalSpy completed(request, &NetworkRequest::completed);
    ASSERT_TRUE(completed.wait());
    EXPECT_EQ(completed.at(0).at(0).toMap().value(QStringLiteral("via")).toString(), QStringLiteral("get"));
}

class NonObjectReplyTest : public NetworkRequestQATest, public ::testing::WithParamInterface<const char*> { };

TEST_P(NonObjectReplyTest, FailsAtOnceWithoutRetry)
{
    // A permanent mock, so any retry would also be answered and would raise attempts() above 1.
    NetworkManagerQA::post(apiUrl).returnData(QByteArray(GetParam()));
    const LogCapture log;
    NetworkRequest* request = start(QStringLiteral("QANotObject"));
    QSignalSpy completed(request, &NetworkRequest::completed);
    QSignalSpy failed(request, &NetworkRequest::failed);
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Cannot parse server response"));
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(request->attempts(), 1);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("'QANotObject' restarted")).isEmpty());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("'QANotObject' succeed")).isEmpty());
}

// An empty body, non-JSON text, JSON scalars, a cut-off object and an array of objects; only a
// top-level JSON object is accepted.
INSTANTIATE_TEST_SUITE_P(Bodies, NonObjectReplyTest,
    ::testing::Values("[]", "null", "", "not json", "\"text\"", "42", "{\"a\":", "[{\"a\":1}]"));

TEST_F(NetworkRequestQATest, ServerErrorsAreRetriedTwiceWithGrowingWaits)
{
    // Three once-mocks are used in order: 503, then 500, then a JSON object.
    NetworkManagerQA::postOnce(apiUrl).returnError(503);
    NetworkManagerQA::postOnce(apiUrl).returnError(500);
    NetworkManagerQA::postOnce(apiUrl).returnJson({ { QStringLiteral("third"), true } });
    const LogCapture log;
    NetworkRequest* request = start(QStringLiteral("QARetry"));
    QSignalSpy completed(request, &NetworkRequest::completed);
    QSignalSpy failed(request, &NetworkRequest::failed);
    // 10 s leaves room for the 1 s and 2 s waits between the attempts.
    ASSERT_TRUE(completed.wait(10000));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(request->attempts(), 3);
    // All three once-mocks have been used.
    EXPECT_TRUE(NetworkManagerQA::requests.empty());
    const QStringList lines = log.linesContaining(QStringLiteral("'QARetry'"));
    const QStringList expected {
        QStringLiteral("Request 'QARetry' started"),
        QStringLiteral("Request 'QARetry' failed: HTTP Status: 503 (HTTP status: 503)"),
        QStringLiteral("Restart request 'QARetry' in 1 seconds"),
        QStringLiteral("Request 'QARetry' restarted (retry no 2)"),
        QStringLiteral("Request 'QARetry' failed: HTTP Status: 500 (HTTP status: 500)"),
        QStringLiteral("Restart request 'QARetry' in 2 seconds"),
        QStringLiteral("Request 'QARetry' restarted (retry no 3)"),
        QStringLiteral("Request 'QARetry' succeed"),
    };
    ASSERT_EQ(lines.size(), expected.size()) << log.text().toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        // Log lines carry text before the "[NETWORK] " tag, so only their ends are compared.
        EXPECT_TRUE(lines.at(i).endsWith(QStringLiteral("[NETWORK] ") + expected.at(i))) << lines.at(i).toStdString();
    }
}

// Pairs an HTTP status with the number of attempts the request must make before it fails.
struct StatusCase {
    int status;
    int attempts;
};

class RetryPolicyTest : public NetworkRequestQATest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(RetryPolicyTest, OnlyServerErrorsAreRetried)
{
    const StatusCase& c = GetParam();
    // A permanent mock answers every attempt with the same status.
    NetworkManagerQA::post(apiUrl).returnError(c.status);
    NetworkRequest* request = start(QStringLiteral("QAStatus%1").arg(c.status));
    QSignalSpy completed(request, &NetworkRequest::completed);
    QSignalSpy failed(request, &NetworkRequest::failed);
    ASSERT_TRUE(failed.wait(10000));
    // The wait may end early; give a further attempt the chance to show up.
    EXPECT_FALSE(failed.wait(c.attempts == 1 ? 1500 : 100));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("HTTP Status: %1").arg(c.status));
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(request->attempts(), c.attempts);
}

// 502 and 504 are tried three times, while 501, 404, 401 and 302 are not retried.
INSTANTIATE_TEST_SUITE_P(Statuses, RetryPolicyTest,
    ::testing::Values(StatusCase { 502, 3 }, StatusCase { 504, 3 }, StatusCase { 404, 1 }, StatusCase { 401, 1 },
        StatusCase { 501, 1 }, StatusCase { 302, 1 }),
    [](const auto& info) { return std::to_string(info.param.status); });

// Texts put into a log line must not be read as its placeholders: "%1" or "%2F" in a name, an
// error or a URL stays as it is.
TEST_F(NetworkRequestQATest, LogLinesKeepPercentSignsOfTheirTexts)
{
    // The request fails once with 503 and then succeeds with an empty object; the icon URL answers
    // 404.
    NetworkManagerQA::postOnce(apiUrl).returnError(503);
    NetworkManagerQA::postOnce(apiUrl).returnJson({});
    const QUrl iconUrl(QStringLiteral("https://cdn.example.test/icons/a%2Fb%1Ac.png"));
    // Makes sure QUrl kept the encoded sequences as written, since the log check below depends on
    // them.
    ASSERT_TRUE(iconUrl.toString().contains(QStringLiteral("%2Fb%1A")));
    NetworkManagerQA::getOnce(iconUrl).returnNotFoundError();
    const LogCapture log;

    NetworkRequest* request = start(QStringLiteral("QA %1 %2"));
    QSignalSpy completed(request, &NetworkRequest::completed);
    ASSERT_TRUE(completed.wait(10000));
    QTemporaryDir directory;
    DownloadRequest download(&manager, iconUrl, directory.filePath(QStringLiteral("icon.png")), nullptr);
    QSignalSpy failed(&download, &DownloadRequest::failed);
    ASSERT_TRUE(failed.wait(5000));

    const QStringList named = log.linesContaining(QStringLiteral("'QA %1 %2'"));
    // Five lines: started, failed, restart in 1 s, restarted, succeed.
    ASSERT_EQ(named.size(), 5) << log.text().toStdString();
    EXPECT_TRUE(named.at(1).endsWith(QStringLiteral("failed: HTTP Status: 503 (HTTP status: 503)")));
    EXPECT_TRUE(named.at(2).endsWith(QStringLiteral("in 1 seconds")));
    EXPECT_TRUE(named.at(3).endsWith(QStringLiteral("restarted (retry no 2)")));
    const QStringList fetched
        = log.linesContaining(QStringLiteral("Request 'https://cdn.example.test/icons/a%2Fb%1Ac.png' failed: "));
    ASSERT_EQ(fetched.size(), 1) << log.text().toStdString();
    EXPECT_TRUE(fetched.at(0).endsWith(QStringLiteral(" (HTTP status: 404)"))) << fetched.at(0).toStdString();
}

TEST_F(NetworkRequestQATest, DestroyingARequestBetweenAttemptsStopsIt)
{
    // The first attempt gets a 500 and later attempts would succeed, so only destroying the
    // request can stop the completion.
    NetworkManagerQA::postOnce(apiUrl).returnError(500);
    NetworkManagerQA::post(apiUrl).returnJson({});
    const LogCapture log;
    QPointer<NetworkRequest> request = start(QStringLiteral("QADestroyed"));
    QSignalSpy failed(request.data(), &NetworkRequest::failed);
    // Waits until the retry has been scheduled, so the request is deleted in the gap between two
    // attempts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !log.linesContaining(QStringLiteral("Restart request 'QADestroyed'")).isEmpty(); }));
    delete request.data();
    // The retry was due after one second; it must never come.
    EXPECT_FALSE(QTest::qWaitFor(
        [&] { return !log.linesContaining(QStringLiteral("'QADestroyed' restarted")).isEmpty(); }, 1500));
    // Deleting the request does not emit failed.
    EXPECT_EQ(failed.count(), 0);
}

} // namespace
