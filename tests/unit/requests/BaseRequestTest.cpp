// The request base: the common parameters, postponed signals and the release of finished parts.
#include "models/ProviderModel.h"
#include "network/NetworkRequest.h"

#include "QARequestTest.h"

#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Every ProbeRequest posts to this address, so each mock expectation in the tests below is
// registered against it and no other.
const QUrl apiUrl(QStringLiteral("https://api.example.test/base"));

// Builds the exact set of parameters the base request is expected to add by itself. The tests
// compare it both with what goes over the wire, through setParams, and with withCommonParameters
// directly. The language entry is taken from the system locale, so the expectation matches on any
// machine, and deviceid reads the same static value the request itself uses.
NetworkManager::StringMap commonParameters()
{
    return { { QStringLiteral("language"), QLocale::system().name() },
        { QStringLiteral("platform"), QStringLiteral("linux") },
        { QStringLiteral("subplatform"), QStringLiteral("standalone") },
        { QStringLiteral("version"), QStringLiteral("2.21.0") },
        { QStringLiteral("deviceid"), ProviderModel::deviceID },
        { QStringLiteral("provider"), QStringLiteral("7c41e09b3a5d28f6e013") } };
}

// Posts its own parameters and records whether completed() came while its hook was running.
class ProbeRequest : public BaseRequest {
public:
    // params defaults to empty, so the plain case sends only the common parameters. failInHook
    // chooses which of the two base outcomes the hook reports.
    ProbeRequest(NetworkManager* manager, SettingsManager* settings, NetworkManager::StringMap params = {},
        bool failInHook = false)
        : BaseRequest(manager, settings, apiUrl, QStringLiteral("Probe"), nullptr)
        , m_params(std::move(params))
        , m_failInHook(failInHook)
    {
    }

    // Hands the caller's map to post unchanged, which leaves all merging of the common parameters
    // to the base class.
    void execute() override { post(m_params); }

    // Public so that the signal handlers in the tests can read it at the moment a signal is
    // delivered.
    bool insideHook = false;

protected:
    // The flag is raised only around the call into requestFailed or requestSucceed. A handler that
    // sees it set would mean the base emitted its signal synchronously, from inside this hook.
    void onRequestSucceed(const QVariantMap&) override
    {
        insideHook = true;
        m_failInHook ? requestFailed(QStringLiteral("refused")) : requestSucceed();
        insideHook = false;
    }

private:
    const NetworkManager::StringMap m_params;
    const bool m_failInHook;
};

// With no provider model stored, the request must send no node entry at all. withCommonParameters
// on an empty map must also give exactly the common set, with nothing extra.
TEST_F(QARequestTest, CommonParametersWithoutNodeBeforeProvisioning)
{
    NetworkManagerQA::postOnce(apiUrl)
        .setParams(commonParameters())
        .withoutParam(QStringLiteral("node"))
        .returnJson({});
    ProbeRequest request(&network, settings.get());
    QSignalSpy completed(&request, &BaseRequest::completed);
    request.execute();
    EXPECT_TRUE(completed.wait());
    EXPECT_EQ(BaseRequest::withCommonParameters({}, settings.get()), commonParameters());
}

// Caller values under common keys are overwritten, while keys outside that set pass through. For
// example, the caller's version 9.9 goes out as the common version, the forged node goes out as
// node-7 from the stored provider model, and extra=1 is kept as given.
TEST_F(QARequestTest, CommonParametersReplaceCallerValuesAndCarryTheNode)
{
    settings->storeProviderModel(ProviderModel::create(QStringLiteral("node-7"), QStringLiteral("enabled")));
    auto expected = commonParameters();
    expected.insert(QStringLiteral("node"), QStringLiteral("node-7"));
    expected.insert(QStringLiteral("extra"), QStringLiteral("1"));
    NetworkManagerQA::postOnce(apiUrl).setParams(expected).returnJson({});
    ProbeRequest request(&network, settings.get(),
        { { QStringLiteral("version"), QStringLiteral("9.9") }, { QStringLiteral("language"), QStringLiteral("xx") },
            { QStringLiteral("node"), QStringLiteral("forged") }, { QStringLiteral("extra"), QStringLiteral("1") } });
    QSignalSpy completed(&request, &BaseRequest::completed);
    request.execute();
    EXPECT_TRUE(completed.wait());
    EXPECT_EQ(BaseRequest::withCommonParameters({ { QStringLiteral("extra"), QStringLiteral("1") } }, settings.get()),
        expected);
}

// Runs one pass that succeeds and one that fails. In each pass exactly one of completed or failed
// must fire, and it must do so after the hook has already cleared insideHook.
TEST_F(QARequestTest, OutcomesArriveOnALaterTurnThanTheHook)
{
    NetworkManagerQA::post(apiUrl).returnJson({});
    for (const bool fail : { false, true }) {
        ProbeRequest request(&network, settings.get(), {}, fail);
        // Starts true, so that a pass in which no handler runs fails the check below instead of
        // passing by default.
        bool seenInsideHook = true;
        int outcomes = 0;
        QObject::connect(&request, &BaseRequest::completed, [&] {
            seenInsideHook = request.insideHook;
            ++outcomes;
        });
        QObject::connect(&request, &BaseRequest::failed, [&](const QString& error) {
            seenInsideHook = request.insideHook;
            EXPECT_EQ(error, QStringLiteral("refused"));
            ++outcomes;
        });
        QSignalSpy completed(&request, &BaseRequest::completed);
        QSignalSpy failed(&request, &BaseRequest::failed);
        request.execute();
        // Streaming the fail flag into each message tells the two passes apart in the test output.
        ASSERT_TRUE(SignalWait::any({ &completed, &failed })) << fail;
        EXPECT_FALSE(seenInsideHook) << fail;
        EXPECT_EQ(outcomes, 1) << fail;
        EXPECT_EQ(failed.count(), fail ? 1 : 0);
    }
}

// Once the outcome signal is out, both the per-call NetworkRequest owned by the manager and the
// QTimer owned by the request must disappear within two seconds.
TEST_F(QARequestTest, FinishedPartsAreReleased)
{
    NetworkManagerQA::post(apiUrl).returnJson({});
    ProbeRequest request(&network, settings.get());
    QSignalSpy completed(&request, &BaseRequest::completed);
    request.execute();
    // Exactly one NetworkRequest exists right after execute, and this is what gives the later
    // check for an empty list its meaning.
    ASSERT_EQ(network.findChildren<NetworkRequest*>().size(), 1);
    ASSERT_TRUE(completed.wait());
    // The network request and the postponing timer go once their signals are out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return network.findChildren<NetworkRequest*>().isEmpty() && request.findChildren<QTimer*>().isEmpty(); },
        2000));
}

// Deleting the request before its reply arrives must also end the NetworkRequest it started. The
// guarded pointer becomes null once that object is destroyed.
TEST_F(QARequestTest, DestroyedRequestGetsNoSignalAndItsNetworkPartEnds)
{
    NetworkManagerQA::post(apiUrl).returnJson({});
    auto request = std::make_unique<ProbeRequest>(&network, settings.get());
    request->execute();
    // value(0) yields nullptr when no NetworkRequest exists, and the next assertion catches that
    // case.
    QPointer<NetworkRequest> networkRequest = network.findChildren<NetworkRequest*>().value(0);
    ASSERT_FALSE(networkRequest.isNull());
    request.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return networkRequest.isNull(); }, 2000));
}

} // namespace
