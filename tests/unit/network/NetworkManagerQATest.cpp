// The test double of the network: matching rules, once/many, first-registered-wins, the simulated
// outcomes, and the failure for a request no mock answers.
#include "network/NetworkManagerQA.h"
#include "network/NetworkManager.h"
#include "network/NetworkOperation.h"

#include "SignalWait.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using StringMap = NetworkManager::StringMap;

// Neither URL is contacted: while the double is enabled, answers come from the registered mocks,
// and an unmatched request throws.
const QUrl loginUrl(QStringLiteral("https://api.example.test/login"));
const QUrl otherUrl(QStringLiteral("https://api.example.test/other"));

// The result of whichever signal fired, flattened; fields of the other path keep their defaults.
struct Outcome {
    bool succeeded = false;
    int status = 0;
    QByteArray data;
    QString error;
    bool cancelled = false;
};

// Runs one operation to its end: exactly one of the two signals, once, and never synchronously.
Outcome finish(NetworkOperation* raw)
{
    // Takes ownership, so the operation is deleted when finish returns.
    std::unique_ptr<NetworkOperation> operation(raw);
    QSignalSpy succeed(operation.get(), &NetworkOperation::operationSucceed);
    QSignalSpy failed(operation.get(), &NetworkOperation::operationFailed);
    EXPECT_TRUE(succeed.isValid() && failed.isValid());
    // Checked before the event loop has run at all, so an emission made inside post() or get()
    // would already be counted here.
    EXPECT_EQ(succeed.count() + failed.count(), 0) << "reported before control returned to the event loop";
    SignalWait::any({ &succeed, &failed });
    // One more round of events lets a queued second emission show up before the exactly-once
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(succeed.count() + failed.count(), 1);
    Outcome outcome;
    if (!succeed.isEmpty()) {
        outcome.succeeded = true;
        outcome.status = succeed.at(0).at(0).toInt();
        outcome.data = succeed.at(0).at(1).toByteArray();
    } else if (!failed.isEmpty()) {
        outcome.status = failed.at(0).at(0).toInt();
        outcome.error = failed.at(0).at(1).toString();
        outcome.cancelled = failed.at(0).at(2).toBool();
    }
    return outcome;
}

// Each test starts with an empty list of mocks and leaves the double switched off for the other
// suites in the same process.
class NetworkManagerQATest : public ::testing::Test {
protected:
    void SetUp() override { NetworkManagerQA::enable(); }
    void TearDown() override
    {
        NetworkManagerQA::enable(); // drop this test's mocks
        NetworkManagerQA::disable();
    }

    NetworkManager manager;
};

TEST_F(NetworkManagerQATest, EnableEmptiesTheListAndDisableKeepsIt)
{
    // Registers a permanent POST mock, so the list holds one entry that disable() must not remove.
    NetworkManagerQA::post(loginUrl);
    NetworkManagerQA::disable();
    EXPECT_FALSE(NetworkManagerQA::enabled);
    EXPECT_EQ(NetworkManagerQA::requests.size(), 1u);
    NetworkManagerQA::enable();
    EXPECT_TRUE(NetworkManagerQA::enabled);
    EXPECT_TRUE(NetworkManagerQA::requests.empty());
}

TEST_F(NetworkManagerQATest, BuilderDefaultsAndChaining)
{
    // Each builder call returns the same mock, so the whole chain can be checked through one
    // reference.
    auto& mock = NetworkManagerQA::postOnce(loginUrl)
                     .withParam(QStringLiteral("a"), QStringLiteral("1"))
                     .withoutParam(QStringLiteral("node"))
                     .returnText(QStringLiteral("größe"));
    EXPECT_TRUE(mock.once);
    EXPECT_TRUE(mock.post);
    EXPECT_EQ(mock.url, loginUrl);
    // withParam fills requiredParams and withoutParam fills forbiddenParams; the status defaults
    // to 200.
    EXPECT_EQ(mock.requiredParams, (StringMap { { QStringLiteral("a"), QStringLiteral("1") } }));
    EXPECT_TRUE(mock.forbiddenParams.contains(QStringLiteral("node")));
    EXPECT_EQ(mock.status, 200);
    // returnText stores UTF-8 bytes, which the non-ASCII letters check.
    EXPECT_EQ(mock.data, QStringLiteral("größe").toUtf8());

    auto& get = NetworkManagerQA::get(otherUrl).returnJson({ { QStringLiteral("k"), 1 } });
    EXPECT_FALSE(get.once);
    EXPECT_FALSE(get.post);
    // The default, indented form of QJsonDocument.
    EXPECT_EQ(get.data, QJsonDocument::fromVariant(QVariantMap { { QStringLiteral("k"), 1 } }).toJson());
    EXPECT_TRUE(get.data.contains('\n'));
    EXPECT_EQ(NetworkManagerQA::getOnce(otherUrl).returnNotFoundError().status, 404);
    EXPECT_EQ(NetworkManagerQA::getOnce(otherUrl).returnInternalServerError().status, 500);
    // The references handed out earlier still name the mocks in the list.
    EXPECT_EQ(&mock, &NetworkManagerQA::requests.front());
}

TEST_F(NetworkManagerQATest, OnceMockAnswersOnceThenTheRequestIsUnregistered)
{
    // A once-mock for POST to loginUrl answers with this body.
    NetworkManagerQA::postOnce(loginUrl).returnData("{\"ok\":true}");
    const Outcome first = finish(manager.post(loginUrl, {}, {}));
    EXPECT_TRUE(first.succeeded);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.data, QByteArray("{\"ok\":true}"));
    // Answering removes the once-mock, so an identical second request finds nothing and throws
    // from post() itself instead of reporting through a signal.
    EXPECT_TRUE(NetworkManagerQA::requests.empty());
    EXPECT_THROW(manager.post(loginUrl, {}, {}), std::runtime_error);
}

TEST_F(NetworkManagerQATest, PermanentMockAnswersEveryTime)
{
    NetworkManagerQA::get(loginUrl).returnData("x");
    for (int i = 0; i < 3; ++i) {
        // Three requests, three answers, and the mock stays registered.
        EXPECT_EQ(finish(manager.get(loginUrl, {}, {})).data, QByteArray("x"));
    }
    EXPECT_EQ(NetworkManagerQA::requests.size(), 1u);
}

TEST_F(NetworkManagerQATest, FirstRegisteredMatchingMockWins)
{
    // Registration order decides: user=a skips the user=b mock and gets "first", while user=b
    // matches the first-registered mock and never reaches the two unconditional ones.
    NetworkManagerQA::post(loginUrl).withParam(QStringLiteral("user"), QStringLiteral("b")).returnData("only b");
    NetworkManagerQA::post(loginUrl).returnData("first");
    NetworkManagerQA::post(loginUrl).returnData("second");
    EXPECT_EQ(finish(manager.post(loginUrl, {}, { { QStringLiteral("user"), QStringLiteral("a") } })).data,
        QByteArray("first"));
    EXPECT_EQ(finish(manager.post(loginUrl, {}, { { QStringLiteral("user"), QStringLiteral("b") } })).data,
        QByteArray("only b"));
}

// One matching rule: configure is applied to a POST mock for loginUrl that answers "mock", and
// matches is the expected result for the request described by the other fields.
struct MatchCase {
    const char* name;
    std::function<void(NetworkManagerQA::RequestMock&)> configure;
    bool isPost;
    QUrl url;
    StringMap headers;
    StringMap params;
    bool matches;
};

class MockMatchingTest : public NetworkManagerQATest, public ::testing::WithParamInterface<MatchCase> { };

// Checks the predicate directly and then through the manager, so the two must agree; with no other
// mock registered, a non-match has to throw.
TEST_P(MockMatchingTest, MatchesExactlyTheRequestsItDescribes)
{
    const MatchCase& c = GetParam();
    auto& mock = NetworkManagerQA::post(loginUrl).returnData("mock");
    c.configure(mock);
    EXPECT_EQ(mock.matches(c.isPost, c.url, c.headers, c.params), c.matches);
    if (c.matches) {
        const Outcome outcome
            = finish(c.isPost ? manager.post(c.url, c.headers, c.params) : manager.get(c.url, c.headers, c.params));
        EXPECT_EQ(outcome.data, QByteArray("mock"));
    } else {
        EXPECT_THROW(c.isPost ? manager.post(c.url, c.headers, c.params) : manager.get(c.url, c.headers, c.params),
            std::runtime_error);
    }
}

const auto noChange = [](NetworkManagerQA::RequestMock&) {};
const StringMap nodeParam { { QStringLiteral("node"), QStringLiteral("n1") } };
const StringMap emptyNodeParam { { QStringLiteral("node"), QString() } };
const StringMap twoParams { { QStringLiteral("a"), QStringLiteral("1") },
    { QStringLiteral("b"), QStringLiteral("2") } };

// A mock without rules accepts any parameters; a query makes the URL differ; a required key with a
// null value is still required; a later withParam replaces the value; the set parameters need only
// be a subset of those sent; a forbidden key counts even when empty; required headers must be
// present.
INSTANTIATE_TEST_SUITE_P(Rules, MockMatchingTest,
    ::testing::Values(MatchCase { "any_params", noChange, true, loginUrl, {}, twoParams, true },
        MatchCase { "other_method", noChange, false, loginUrl, {}, {}, false },
        MatchCase { "other_url", noChange, true, otherUrl, {}, {}, false },
        MatchCase { "url_with_query_differs", noChange, true,
            QUrl(QStringLiteral("https://api.example.test/login?x=1")), {}, {}, false },
        MatchCase { "required_param_present", [](auto& m) { m.withParam(QStringLiteral("a"), QStringLiteral("1")); },
            true, loginUrl, {}, twoParams, true },
        MatchCase { "required_param_other_value",
            [](auto& m) { m.withParam(QStringLiteral("a"), QStringLiteral("2")); }, true, loginUrl, {}, twoParams,
            false },
        MatchCase { "required_param_missing", [](auto& m) { m.withParam(QStringLiteral("c"), QString()); }, true,
            loginUrl, {}, twoParams, false },
        MatchCase { "with_param_replaces_value",
            [](auto& m) {
                m.withParam(QStringLiteral("a"), QStringLiteral("9"))
                    .withParam(QStringLiteral("a"), QStringLiteral("1"));
            },
            true, loginUrl, {}, twoParams, true },
        MatchCase { "set_params_subset",
            [](auto& m) {
                m.setParams({ { QStringLiteral("b"), QStringLiteral("2") } });
            },
            true, loginUrl, {}, twoParams, true },
        MatchCase { "set_params_mismatch",
            [](auto& m) {
                m.setParams({ { QStringLiteral("b"), QStringLiteral("3") } });
            },
            true, loginUrl, {}, twoParams, false },
        MatchCase { "without_param_absent", [](auto& m) { m.withoutParam(QStringLiteral("node")); }, true, loginUrl, {},
            twoParams, true },
        MatchCase { "without_param_present", [](auto& m) { m.withoutParam(QStringLiteral("node")); }, true, loginUrl,
            {}, nodeParam, false },
        MatchCase { "without_param_present_empty", [](auto& m) { m.withoutParam(QStringLiteral("node")); }, true,
            loginUrl, {}, emptyNodeParam, false },
        MatchCase { "header_present", [](auto& m) { m.headers.insert(QStringLiteral("X-Test"), QStringLiteral("1")); },
            true, loginUrl, { { QStringLiteral("X-Test"), QStringLiteral("1") } }, {}, true },
        MatchCase { "header_missing", [](auto& m) { m.headers.insert(QStringLiteral("X-Test"), QStringLiteral("1")); },
            true, loginUrl, {}, {}, false }),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
    int status;
    bool succeeds;
};

class SimulatedStatusTest : public NetworkManagerQATest, public ::testing::WithParamInterface<StatusCase> { };

// 200, 204 and 299 must succeed and 199, 300, 302, 404 and 500 must fail, so the boundaries on
// both sides of the 2xx range are covered.
TEST_P(SimulatedStatusTest, OnlyTwoHundredsSucceed)
{
    const StatusCase& c = GetParam();
    // Calling returnData after returnError keeps the status and only sets the body.
    NetworkManagerQA::post(loginUrl).returnError(c.status).returnData("body");
    const Outcome outcome = finish(manager.post(loginUrl, {}, {}));
    EXPECT_EQ(outcome.succeeded, c.succeeds);
    EXPECT_EQ(outcome.status, c.status);
    if (c.succeeds) {
        EXPECT_EQ(outcome.data, QByteArray("body"));
    } else {
        // A simulated failure keeps the status and reports it as "HTTP Status: <n>", never as
        // cancelled.
        EXPECT_EQ(outcome.error, QStringLiteral("HTTP Status: %1").arg(c.status));
        EXPECT_FALSE(outcome.cancelled);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, SimulatedStatusTest,
    ::testing::Values(StatusCase { 200, true }, StatusCase { 204, true }, StatusCase { 299, true },
        StatusCase { 199, false }, StatusCase { 300, false }, StatusCase { 302, false }, StatusCase { 404, false },
        StatusCase { 500, false }),
    [](const auto& info) { return std::to_string(info.param.status); });

QString lastCritical;
// While installed, it keeps the last critical message and drops every other message without
// passing it on.
void captureCritical(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg) {
        lastCritical = message;
    }
}

TEST_F(NetworkManagerQATest, UnregisteredRequestLogsAndThrows)
{
    NetworkManagerQA::get(loginUrl); // a GET does not answer a POST
    lastCritical.clear();
    // The previous handler is put back right after the call, before any expectation is checked.
    const QtMessageHandler previous = qInstallMessageHandler(captureCritical);
    std::string what;
    try {
        manager.post(loginUrl, { { QStringLiteral("X-H"), QStringLiteral("v") } },
            { { QStringLiteral("emailaddress"), QStringLiteral("a@b.test") },
                { QStringLiteral("password"), QStringLiteral("secret-pw") } });
    } catch (const std::runtime_error& error) {
        what = error.what();
    }
    qInstallMessageHandler(previous);
    // The thrown runtime_error carries a fixed text, which does not depend on the request.
    EXPECT_EQ(what, "attempt to use unregistered request");
    // The critical log line names the method and the URL and then dumps the headers and the
    // parameters as quoted key-value pairs.
    EXPECT_TRUE(lastCritical.startsWith(QStringLiteral(
        "QA: HTTP POST request 'https://api.example.test/login' is not registered. Headers parameters:\n")))
        << lastCritical.toStdString();
    EXPECT_TRUE(lastCritical.contains(QStringLiteral("\n Request parameters:\n")));
    EXPECT_TRUE(lastCritical.contains(QStringLiteral("\"X-H\": \"v\"")));
    EXPECT_TRUE(lastCritical.contains(QStringLiteral("\"emailaddress\": \"a@b.test\"")));
    // Secrets are masked even in a test diagnostic.
    EXPECT_FALSE(lastCritical.contains(QStringLiteral("secret-pw")));
}

} // namespace
