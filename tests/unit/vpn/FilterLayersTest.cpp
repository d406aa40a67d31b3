// The filter layers over a scripted inner layer: forwarding, identity, the two request layers
// with the network answered by the test double, the provider check and the automatic
// reconnection. Settings live in a temporary settings file.
#include "FakeVPNLayer.h"
#include "LayerRecorder.h"

#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "network/BaseRequest.h"
#include "network/NetworkManager.h"
#include "network/NetworkManagerQA.h"
#include "vpn/AccountRequestVPNLayer.h"
#include "vpn/AutoConnectVPNLayer.h"
#include "vpn/ConnectRequestVPNLayer.h"
#include "vpn/ProviderStatusVPNLayer.h"

#include "SampleRecords.h"
#include "TemporarySettings.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Status = BaseVPNLayer::Status;

// Short alias so expected lists can mix status lines with plain text lines.
QString statusLine(Status status)
{
    return LayerRecorder::statusLine(status);
}

const QString email = QStringLiteral("user@example.test");

AccountModel emailAccount()
{
    // Each create returns an optional, and the leading * assumes it holds a value; the three
    // nullopt arguments leave the other online parts empty.
    return *AccountModel::create(*AccountOnlineModel::create(
        *AccountEmailInteractiveModel::create(email, QStringLiteral("pw")), std::nullopt, std::nullopt, std::nullopt));
}

QUrl accountUrl(const char* path)
{
    // The same endpoint helper the request layers post to, so the network double answers exactly
    // those requests.
    return BaseRequest::endpoint(ServiceUrls::accountApi(), QString::fromLatin1(path));
}

class FilterLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any step runs when the temporary settings are
        // not usable.
        ASSERT_TRUE(temporarySettings.isValid());
        NetworkManagerQA::enable();
        // Built in SetUp, after the temporary settings member exists and the network double is
        // enabled, so each test starts with a fresh manager.
        settings = std::make_unique<SettingsManager>();
    }
    void TearDown() override
    {
        settings.reset();
        NetworkManagerQA::enable();
        NetworkManagerQA::disable();
    }

    // Two distinct uids let each test tell which connect reached the inner layer, as in "connect
    // de-1" versus "connect de-2".
    const ConfigurationModel entry = SampleRecords::openVPNConfiguration(QStringLiteral("de-1"));
    const ConfigurationModel otherEntry = SampleRecords::openVPNConfiguration(QStringLiteral("de-2"));
    TemporarySettings temporarySettings;
    NetworkManager network;
    std::unique_ptr<SettingsManager> settings;
    // Parent of every layer that a test creates with &owner, including inner, so none of them is
    // deleted by hand; members are destroyed in reverse order, so owner goes before network.
    QObject owner;
    // Starts at the fake's default status Unknown, so the first setStatus(Idle) in a test does
    // emit.
    FakeVPNLayer* inner = new FakeVPNLayer(&owner);
};

TEST_F(FilterLayersTest, FilterReportsTheInnerIdentityUntilAConnectPasses)
{
    // No parent: the filter lives on the stack and is destroyed when the test ends, while inner
    // stays owned by owner.
    BaseVPNFilterLayer filter(inner, nullptr);
    EXPECT_EQ(filter.getUid(), QStringLiteral("inner-uid"));
    EXPECT_EQ(filter.getName(), QStringLiteral("Inner name"));
    EXPECT_EQ(filter.getBaseVPNLayer(), inner);

    // After a connect the filter reports the entry's uid and name, while the fake inner still
    // reports its own "inner-uid".
    filter.connectToVPN(emailAccount(), entry);
    EXPECT_EQ(filter.getUid(), QStringLiteral("de-1"));
    EXPECT_EQ(filter.getName(), QStringLiteral("Server de-1"));
    // A second connect replaces the identity again rather than keeping the first one.
    filter.connectToVPN(emailAccount(), otherEntry);
    EXPECT_EQ(filter.getUid(), QStringLiteral("de-2"));
    filter.disconnectFromVPN();
    filter.removeVPN();
    // Each call is forwarded exactly once and in the order made; disconnect and remove leave no
    // trace in the identity checks.
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-1", "connect de-2", "disconnect", "remove" }));
}

TEST_F(FilterLayersTest, EverySignalOfTheInnermostLayerLeavesTheChainOnce)
{
    // Chain built from the bottom up, each layer wrapping the one before it; the recorder listens
    // to the top layer only.
    auto* provider = new ProviderStatusVPNLayer(settings.get(), inner, &owner);
    auto* connectRequest = new ConnectRequestVPNLayer(&network, settings.get(), provider, &owner);
    auto* accountRequest = new AccountRequestVPNLayer(&network, settings.get(), connectRequest, &owner);
    auto* top = new AutoConnectVPNLayer(settings.get(), accountRequest, &owner);
    LayerRecorder recorder(*top);

    // Inner starts Unknown, so Idle is a real change and emits; Unknown at the end emits again
    // because it differs from Idle.
    inner->setStatus(BaseVPNLayer::Idle);
    emit inner->applicationState(QStringLiteral("a state"));
    emit inner->applicationError(QStringLiteral("an error"));
    emit inner->vpnMessage(QStringLiteral("a message"));
    // The true flag marks an authentication error, which the recorder shows as the " (auth)"
    // suffix.
    emit inner->vpnError(QStringLiteral("bad password"), true);
    emit inner->vpnStatistics(1, 2);
    emit inner->abortConnection();
    inner->setStatus(BaseVPNLayer::Unknown);

    // A layer that both forwarded and re-emitted a signal would show a duplicate line here, so the
    // exact list checks that each signal arrives once.
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(BaseVPNLayer::Idle), "state: a state", "error: an error", "message: a message",
            "vpn error: bad password (auth)", "statistics: 1/2", "abort", statusLine(BaseVPNLayer::Unknown) }));
    EXPECT_EQ(top->getStatus(), BaseVPNLayer::Unknown);
    // Signals going up the chain must not cause any call going down.
    EXPECT_TRUE(inner->calls().isEmpty());
}

// The two layers that ask the service first, each with a reply that lets the connect through.
struct RequestLayerCase {
    // Used as the suffix of the generated test name.
    const char* name;
    // Builds the layer under test over a given inner layer, owned by the given parent.
    std::function<BaseVPNLayer*(NetworkManager*, SettingsManager*, BaseVPNLayer*, QObject*)> make;
    // Arms the network double with a reply that lets the connect through.
    std::function<void()> allow;
    // What the layer says when a connect starts, besides the status.
    QStringList startLines;
};

class RequestLayerTest : public FilterLayersTest, public ::testing::WithParamInterface<RequestLayerCase> {
protected:
    // The reply is armed and inner is made Idle with Connect behaviour before the layer is built,
    // so the layer starts Idle and inner answers the forwarded connect with Connecting.
    BaseVPNLayer* makeLayer()
    {
        GetParam().allow();
        inner->setStatus(BaseVPNLayer::Idle);
        inner->setOnConnect(FakeVPNLayer::OnConnect::Connect);
        return GetParam().make(&network, settings.get(), inner, &owner);
    }
    QStringList started() const
    {
        // For example, the account case gives "status: Connecting" then "message: Verifying
        // account", while the connect case gives the status line alone.
        return QStringList({ statusLine(BaseVPNLayer::Connecting) }) + GetParam().startLines;
    }
};

TEST_P(RequestLayerTest, StartsWithTheStatusOfTheInnerLayers)
{
    // A new layer takes the inner layer's current status instead of a fixed start value.
    EXPECT_EQ(makeLayer()->getStatus(), BaseVPNLayer::Idle);
    inner->setStatus(BaseVPNLayer::Connected);
    // A second instance, built after inner went Connected, reports Connected; allow is not needed
    // because no connect is made.
    EXPECT_EQ(GetParam().make(&network, settings.get(), inner, &owner)->getStatus(), BaseVPNLayer::Connected);
}

TEST_P(RequestLayerTest, DisconnectWhileTheRequestRunsCancelsIt)
{
    BaseVPNLayer* layer = makeLayer();
    LayerRecorder recorder(*layer);
    layer->connectToVPN(emailAccount(), entry);
    // Connecting is reported at once, before any network reply, so the user sees the attempt
    // start.
    EXPECT_EQ(recorder.lines(), started());
    layer->disconnectFromVPN();

    QList<int> intervals;
    // Only direct child timers that are still running count; after the disconnect the test expects
    // exactly two, both single-shot.
    for (const QTimer* timer : layer->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive()) {
            EXPECT_TRUE(timer->isSingleShot());
            intervals << timer->interval();
        }
    }
    // Sorted so the check does not depend on the order in which findChildren returns the timers.
    std::sort(intervals.begin(), intervals.end());
    // Exactly two active single-shot timers must remain, with these two intervals; any other count
    // fails the comparison.
    EXPECT_EQ(intervals, QList<int>({ 20, 50 }));

    // Idle arrives later from the event loop, not inside disconnectFromVPN, so the test waits for
    // it.
    ASSERT_TRUE(recorder.waitFor(statusLine(BaseVPNLayer::Idle)));
    // The 100 ms wait gives a late reply time to show up as an extra line or inner call, which the
    // checks below would catch.
    QTest::qWait(100); // the request's answer would have come by now
    // Cancelling, a state naming the cancelled server, then Idle, and nothing after them.
    EXPECT_EQ(recorder.lines(),
        started()
            + QStringList({ statusLine(BaseVPNLayer::Cancelling), "state: Cancelled connecting to Server de-1",
                statusLine(BaseVPNLayer::Idle) }));
    // The cancelled request never led to a connect on the inner layer.
    EXPECT_TRUE(inner->calls().isEmpty());
}

TEST_P(RequestLayerTest, ConnectDuringACancellationIsNotEndedByIt)
{
    BaseVPNLayer* layer = makeLayer();
    LayerRecorder recorder(*layer);
    layer->connectToVPN(emailAccount(), entry);
    layer->disconnectFromVPN();
    // The reconnect comes straight after the disconnect, while the cancellation from the first
    // attempt is still pending.
    layer->connectToVPN(emailAccount(), otherEntry);
    // Waits up to 5000 ms for the first call to reach the inner layer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !inner->calls().isEmpty(); }, 5000));
    // The extra 100 ms lets any leftover cancellation timer fire before the checks.
    QTest::qWait(100);
    // Only the second entry reaches the inner layer, and the cancellation did not end that
    // attempt.
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-2" }));
    // Connecting comes from the inner layer's Connect behaviour for de-2.
    EXPECT_EQ(layer->getStatus(), BaseVPNLayer::Connecting);
    // Neither Cancelling nor Idle was reported, so the pending cancellation left the new attempt
    // alone.
    EXPECT_FALSE(recorder.lines().contains(statusLine(BaseVPNLayer::Cancelling)));
    EXPECT_FALSE(recorder.lines().contains(statusLine(BaseVPNLayer::Idle)));
}

TEST_P(RequestLayerTest, SecondConnectDropsTheFirstRequest)
{
    BaseVPNLayer* layer = makeLayer();
    layer->connectToVPN(emailAccount(), entry);
    // The second connect is issued before the first request is answered, so the first request must
    // be dropped.
    layer->connectToVPN(emailAccount(), otherEntry);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !inner->calls().isEmpty(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-2" }));
    // The identity follows the connect that actually went through.
    EXPECT_EQ(layer->getUid(), QStringLiteral("de-2"));
}

TEST_P(RequestLayerTest, AfterTheRequestTheInnerLayersDecide)
{
    BaseVPNLayer* layer = makeLayer();
    LayerRecorder recorder(*layer);
    layer->connectToVPN(emailAccount(), entry);
    // Waits until the request passes and the connect is forwarded.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !inner->calls().isEmpty(); }, 5000));
    // From here on, status changes come from the inner layer and are passed up unchanged.
    inner->setStatus(BaseVPNLayer::Connected);
    EXPECT_EQ(layer->getStatus(), BaseVPNLayer::Connected);

    // With the request finished, the disconnect goes straight to the inner layer instead of
    // cancelling anything.
    layer->disconnectFromVPN();
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-1", "disconnect" }));
    inner->setStatus(BaseVPNLayer::Idle);
    // After the start lines, only the inner layer's Connected and Idle appear, with no Cancelling
    // step.
    EXPECT_EQ(recorder.lines(), started() + QStringList({ statusLine(Status::Connected), statusLine(Status::Idle) }));
}

TEST_P(RequestLayerTest, InnerRefusalLeavesTheAttemptIdle)
{
    BaseVPNLayer* layer = makeLayer();
    // Set after makeLayer so it overrides the Connect behaviour; the fake then emits an error and
    // changes no status.
    inner->setOnConnect(FakeVPNLayer::OnConnect::Refuse);
    LayerRecorder recorder(*layer);
    layer->connectToVPN(emailAccount(), entry);
    // The inner layer never leaves Idle, so the layer under test must report Idle by itself after
    // the error.
    ASSERT_TRUE(recorder.waitFor(statusLine(BaseVPNLayer::Idle)));
    EXPECT_EQ(recorder.lines(),
        started() + QStringList({ "error: refused by the inner layer", statusLine(BaseVPNLayer::Idle) }));
}

// The lambda uses each case's name as the test-name suffix, giving names such as
// Layers/RequestLayerTest.DisconnectWhileTheRequestRunsCancelsIt/AccountRequest.
INSTANTIATE_TEST_SUITE_P(Layers, RequestLayerTest,
    ::testing::Values(RequestLayerCase { "AccountRequest",
                          [](NetworkManager* network, SettingsManager* settings, BaseVPNLayer* inner, QObject* parent)
                              -> BaseVPNLayer* { return new AccountRequestVPNLayer(network, settings, inner, parent); },
                          [] {
                              // The reply echoes the account's email address, which lets the
                              // account check pass.
                              NetworkManagerQA::post(accountUrl("/account"))
                                  .returnJson({ { QStringLiteral("emailaddress"), email } });
                          },
                          { QStringLiteral("message: Verifying account") } },
        RequestLayerCase { "ConnectRequest",
            [](NetworkManager* network, SettingsManager* settings, BaseVPNLayer* inner, QObject* parent)
                -> BaseVPNLayer* { return new ConnectRequestVPNLayer(network, settings, inner, parent); },
            [] {
                // An empty errors list is the reply that lets the connect through.
                NetworkManagerQA::post(accountUrl("/connect")).returnJson({ { "errors", QVariantList() } });
            },
            {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterLayersTest, InvalidAccountGivesTheErrorThenIdleThenTheSignal)
{
    // postOnce answers a single request, with an errors list holding one invalid-credentials entry
    // and its message.
    NetworkManagerQA::postOnce(accountUrl("/account"))
        .returnJson({ { QStringLiteral("errors"),
            QVariantList({ QVariantMap({ { "error", "invalid_credentials" }, { "message", "Wrong password" } }) }) } });
    inner->setStatus(BaseVPNLayer::Idle);
    AccountRequestVPNLayer layer(&network, settings.get(), inner, nullptr);
    LayerRecorder recorder(layer);
    // The layer is the context object, so the connection ends with the layer; recorder.add places
    // the signal in the same sequence so its order relative to the status can be checked.
    QObject::connect(&layer, &AccountRequestVPNLayer::accountIsInvalid, &layer,
        [&recorder] { recorder.add(QStringLiteral("accountIsInvalid")); });

    layer.connectToVPN(emailAccount(), entry);
    ASSERT_TRUE(recorder.waitFor(QStringLiteral("accountIsInvalid")));
    // Order matters: the error text, then Idle, and only then accountIsInvalid.
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(Status::Connecting), "message: Verifying account", "error: Wrong password",
            statusLine(Status::Idle), "accountIsInvalid" }));
    // A refused account never reaches the inner layer.
    EXPECT_TRUE(inner->calls().isEmpty());
}

TEST_F(FilterLayersTest, CustomRefusalIsIdleBeforeTheDialog)
{
    // A refusal with its own title, message and one action; the dialog line below joins its action
    // titles and action names with commas.
    QVariantMap refusal { { "error", "data_limit" }, { "title", "Data limit reached" }, { "message", "All used" },
        { "actions", QVariantList({ QVariantMap({ { "title", "Close" }, { "action", "close" } }) }) } };
    NetworkManagerQA::postOnce(accountUrl("/connect")).returnJson({ { "errors", QVariantList({ refusal }) } });
    inner->setStatus(BaseVPNLayer::Idle);
    ConnectRequestVPNLayer layer(&network, settings.get(), inner, nullptr);
    LayerRecorder recorder(layer);
    // Records the dialog signal together with the layer's status at the moment the signal fires,
    // so the expected line pins that status.
    QObject::connect(&layer, &ConnectRequestVPNLayer::showCustomError, &layer,
        [&recorder, &layer](
            const QString& title, const QString& message, const QStringList& titles, const QStringList& actions) {
            recorder.add(QStringLiteral("dialog: %1 | %2 | %3 | %4 | status %5")
                             .arg(title, message, titles.join(','), actions.join(','))
                             .arg(layer.getStatus()));
        });

    layer.connectToVPN(emailAccount(), entry);
    // Waits for three lines because the dialog line comes last and carries the status text to
    // compare.
    ASSERT_TRUE(QTest::qWaitFor([&recorder] { return recorder.lines().size() == 3; }, 5000));
    // Idle is recorded before the dialog line, and the status read inside the dialog handler is
    // part of that line.
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(Status::Connecting), statusLine(Status::Idle),
            "dialog: Data limit reached | All used | Close | close | status 0" }));
    EXPECT_TRUE(inner->calls().isEmpty());
}

// The provider record as the service left it, and whether a connect may pass.
struct ProviderCase {
    // Used as the test-name suffix.
    const char* name;
    // The provider status to store, or nullopt to store no provider record at all.
    std::optional<QString> status;
    // Whether the connect should reach the inner layer.
    bool passes;
};

class ProviderStatusTest : public FilterLayersTest, public ::testing::WithParamInterface<ProviderCase> { };

TEST_P(ProviderStatusTest, ConnectPassesOnlyWhileEnabled)
{
    // The "None" case skips storing, so the layer finds no provider record.
    if (GetParam().status) {
        settings->storeProviderModel(ProviderModel::create(QStringLiteral("node"), *GetParam().status));
    }
    inner->setStatus(BaseVPNLayer::Idle);
    ProviderStatusVPNLayer layer(settings.get(), inner, nullptr);
    LayerRecorder recorder(layer);
    // The provider check is synchronous: the outcome is visible right after the call, with no
    // waiting.
    layer.connectToVPN(emailAccount(), entry);
    if (GetParam().passes) {
        EXPECT_EQ(inner->calls(), QStringList({ "connect de-1" }));
        // A passing connect adds no lines of its own at this level.
        EXPECT_TRUE(recorder.lines().isEmpty());
    } else {
        EXPECT_TRUE(inner->calls().isEmpty());
        // A refused connect gives one error line, leaves inner untouched and reports Idle.
        EXPECT_EQ(recorder.lines(), QStringList({ "error: Not authorized to connect to VPN service" }));
        EXPECT_EQ(layer.getStatus(), BaseVPNLayer::Idle);
    }
}

// Only the enabled record passes; a disabled record and a missing record are both refused.
INSTANTIATE_TEST_SUITE_P(Records, ProviderStatusTest,
    ::testing::Values(ProviderCase { "Enabled", QStringLiteral("enabled"), true },
        ProviderCase { "Disabled", QStringLiteral("disabled"), false }, ProviderCase { "None", std::nullopt, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterLayersTest, ProviderDisabledAbortsOnlyARunningConnection)
{
    settings->storeProviderModel(SampleRecords::provider());
    inner->setStatus(BaseVPNLayer::Idle);
    ProviderStatusVPNLayer layer(settings.get(), inner, nullptr);
    LayerRecorder recorder(layer);

    // Disabling while nothing runs emits nothing at all.
    settings->storeProviderModel(SampleRecords::provider(QStringLiteral("disabled")));
    EXPECT_TRUE(recorder.lines().isEmpty());

    settings->storeProviderModel(SampleRecords::provider());
    inner->setStatus(BaseVPNLayer::Connected);
    // Clearing drops the Connected status line, so the checks below see only what the provider
    // changes cause.
    recorder.clear();
    // Storing enabled again while connected emits nothing.
    settings->storeProviderModel(SampleRecords::provider());
    EXPECT_TRUE(recorder.lines().isEmpty());
    settings->storeProviderModel(SampleRecords::provider(QStringLiteral("disabled")));
    // Disabling during a running connection gives the error first, then abort.
    EXPECT_EQ(recorder.lines(), QStringList({ "error: Not authorized to connect to VPN service", "abort" }));
}

class AutoConnectTest : public FilterLayersTest {
protected:
    // The uid remembered in the stored settings record, or nullopt when no record exists or it
    // holds none.
    std::optional<QString> remembered()
    {
        const auto record = settings->fetchSettingsModel();
        return record ? record->getConnectedConfiguration() : std::nullopt;
    }
};

TEST_F(AutoConnectTest, ConnectedRemembersTheEntryAndADisconnectForgetsIt)
{
    const auto loggedIn = SampleRecords::fixedTime();
    // Other fields are set so the checks below can show that they survive both writes unchanged.
    settings->storeSettingsModel(SettingsModel::create(QStringLiteral("sel"), std::nullopt, true, loggedIn));
    AutoConnectVPNLayer layer(settings.get(), inner, nullptr);
    inner->setStatus(BaseVPNLayer::Idle);
    layer.connectToVPN(emailAccount(), entry);
    // Reaching Connected writes de-1 into the record, leaving the other three fields as they were.
    inner->setStatus(BaseVPNLayer::Connected);
    EXPECT_EQ(settings->fetchSettingsModel(),
        SettingsModel::create(QStringLiteral("sel"), QStringLiteral("de-1"), true, loggedIn));

    // A user's disconnect clears the remembered uid and still forwards the disconnect.
    layer.disconnectFromVPN();
    EXPECT_EQ(
        settings->fetchSettingsModel(), SettingsModel::create(QStringLiteral("sel"), std::nullopt, true, loggedIn));
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-1", "disconnect" }));
}

TEST_F(AutoConnectTest, FirstConnectedCreatesTheRecord)
{
    // No settings record is stored beforehand, so reaching Connected must create one.
    AutoConnectVPNLayer layer(settings.get(), inner, nullptr);
    layer.connectToVPN(emailAccount(), entry);
    inner->setStatus(BaseVPNLayer::Connected);
    EXPECT_EQ(remembered(), QStringLiteral("de-1"));
}

TEST_F(AutoConnectTest, ReconnectsOnceWhenTheDaemonBecomesReady)
{
    // The stored list is what the remembered uid is looked up in.
    settings->storeConfigurationListModel(SampleRecords::configurations());
    // Remembers de-2 with the other fields empty.
    settings->storeSettingsModel(SettingsModel::create(std::nullopt, QStringLiteral("de-2"), false, std::nullopt));
    AutoConnectVPNLayer layer(settings.get(), inner, nullptr);
    // Without an account nothing happens, and the layer stays armed.
    inner->setStatus(BaseVPNLayer::Idle);
    // No account is stored yet, so becoming Idle does not connect.
    EXPECT_TRUE(inner->calls().isEmpty());

    // Back to Unknown so the next Idle is a new transition, now with an account stored.
    inner->setStatus(BaseVPNLayer::Unknown);
    settings->storeAccountModel(emailAccount());
    inner->setStatus(BaseVPNLayer::Idle);
    // The remembered entry is connected once the account exists and inner becomes Idle.
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-2" }));
    // The layer's identity follows the entry it connected on its own.
    EXPECT_EQ(layer.getUid(), QStringLiteral("de-2"));

    // The attempt failed; the next Idle does not try again.
    inner->setStatus(BaseVPNLayer::Unknown);
    inner->setStatus(BaseVPNLayer::Idle);
    // Still a single call: the reconnect is made at most once.
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-2" }));
}

// A tunnel that the daemon restores passes through every layer as a status and nothing else: no
// account check, no connect request, no rewrite of the remembered entry. A disconnect during the
// restore still reaches the daemon, and is the user's.
TEST_F(AutoConnectTest, RestoreCrossesTheChainWithoutRequestsOrBookkeeping)
{
    auto* provider = new ProviderStatusVPNLayer(settings.get(), inner, &owner);
    auto* connectRequest = new ConnectRequestVPNLayer(&network, settings.get(), provider, &owner);
    auto* accountRequest = new AccountRequestVPNLayer(&network, settings.get(), connectRequest, &owner);
    auto* top = new AutoConnectVPNLayer(settings.get(), accountRequest, &owner);
    // Idle then Connected without any connect through the chain, as when the daemon restores a
    // tunnel.
    inner->setStatus(BaseVPNLayer::Idle);
    inner->setStatus(BaseVPNLayer::Connected);
    // Even so, the top layer remembers a uid, here the inner layer's own "inner-uid".
    ASSERT_EQ(remembered(), QStringLiteral("inner-uid"));
    // Counts settings writes from here on; the restore rounds below must make none.
    QSignalSpy settingsChanged(settings.get(), &SettingsManager::settingsModelChanged);
    // Attached after the setup, so only the rounds below are recorded.
    LayerRecorder recorder(*top);

    // Two rounds show that a repeated restore passes through the same way.
    for (int round = 0; round < 2; ++round) {
        inner->setStatus(BaseVPNLayer::Reconnecting);
        EXPECT_EQ(top->getStatus(), BaseVPNLayer::Reconnecting);
        // A middle layer in the chain also passes the status through unchanged.
        EXPECT_EQ(connectRequest->getStatus(), BaseVPNLayer::Reconnecting);
        inner->setStatus(BaseVPNLayer::Connected);
    }
    EXPECT_EQ(recorder.lines(),
        QStringList({ statusLine(BaseVPNLayer::Reconnecting), statusLine(BaseVPNLayer::Connected),
            statusLine(BaseVPNLayer::Reconnecting), statusLine(BaseVPNLayer::Connected) }));
    EXPECT_EQ(settingsChanged.count(), 0);
    EXPECT_TRUE(inner->calls().isEmpty());
    // findChildren searches recursively by default, so an empty result means no request object
    // exists anywhere under owner.
    EXPECT_TRUE(owner.findChildren<BaseRequest*>().isEmpty());

    inner->setStatus(BaseVPNLayer::Reconnecting);
    // A disconnect during a restore reaches the inner layer and clears the remembered uid.
    top->disconnectFromVPN();
    EXPECT_EQ(inner->calls(), QStringList({ "disconnect" }));
    EXPECT_EQ(remembered(), std::nullopt);
    inner->setStatus(BaseVPNLayer::Disconnecting);
    // Going Idle after the user's disconnect must not trigger a reconnect: the call list is
    // unchanged.
    inner->setStatus(BaseVPNLayer::Idle);
    EXPECT_EQ(top->getStatus(), BaseVPNLayer::Idle);
    EXPECT_EQ(inner->calls(), QStringList({ "disconnect" }));
}

TEST_F(AutoConnectTest, AnInnerLayerAlreadyIdleReconnectsAtConstruction)
{
    settings->storeConfigurationListModel(SampleRecords::configurations());
    settings->storeAccountModel(emailAccount());
    settings->storeSettingsModel(SettingsModel::create(std::nullopt, QStringLiteral("de-1"), false, std::nullopt));
    // Inner is Idle before the layer exists, so no status change will follow the construction.
    inner->setStatus(BaseVPNLayer::Idle);
    AutoConnectVPNLayer layer(settings.get(), inner, nullptr);
    // The reconnect happens inside the constructor, from the status already present.
    EXPECT_EQ(inner->calls(), QStringList({ "connect de-1" }));
}

// What keeps the layer from reconnecting: a user's disconnect, a connection made since start-up,
// or a remembered uid that is no longer in the list (letter case counts).
struct NoReconnectCase {
    const char* name;
    // Stored as the connected configuration before the layer is built.
    QString remembered;
    // Runs after construction and before the Unknown to Idle transition that would otherwise
    // reconnect.
    std::function<void(AutoConnectVPNLayer&, FakeVPNLayer&)> before;
};

class AutoConnectRefusalTest : public AutoConnectTest, public ::testing::WithParamInterface<NoReconnectCase> { };

TEST_P(AutoConnectRefusalTest, NoAutomaticConnect)
{
    settings->storeConfigurationListModel(SampleRecords::configurations());
    settings->storeAccountModel(emailAccount());
    settings->storeSettingsModel(SettingsModel::create(std::nullopt, GetParam().remembered, false, std::nullopt));
    AutoConnectVPNLayer layer(settings.get(), inner, nullptr);
    GetParam().before(layer, *inner);
    // Snapshots taken after the before step, so only the later transition is judged.
    const QStringList callsBefore = inner->calls();
    const std::optional<QString> rememberedBefore = remembered();
    // The same Unknown to Idle transition that leads to a reconnect in
    // ReconnectsOnceWhenTheDaemonBecomesReady.
    inner->setStatus(BaseVPNLayer::Unknown);
    inner->setStatus(BaseVPNLayer::Idle);
    // No new call and no change to the remembered uid means no automatic connect happened.
    EXPECT_EQ(inner->calls(), callsBefore);
    EXPECT_EQ(remembered(), rememberedBefore);
}

// Three cases: a user's disconnect, a connection made since start-up, and "DE-1", which differs in
// letter case from the uid in the list.
INSTANTIATE_TEST_SUITE_P(Cases, AutoConnectRefusalTest,
    ::testing::Values(NoReconnectCase { "UserDisconnected", QStringLiteral("de-1"),
                          [](AutoConnectVPNLayer& layer, FakeVPNLayer&) { layer.disconnectFromVPN(); } },
        // The connection goes through the layer, so the remembered uid stays one of the list: only
        // the disarm keeps the layer from connecting it again.
        NoReconnectCase { "ConnectedSinceStart", QStringLiteral("de-1"),
            [](AutoConnectVPNLayer& layer, FakeVPNLayer& inner) {
                // A fresh de-1 entry, built here because the lambda cannot reach the fixture's
                // members.
                layer.connectToVPN(emailAccount(), SampleRecords::openVPNConfiguration(QStringLiteral("de-1")));
                // Reaching Connected through the layer is what the case relies on.
                inner.setStatus(BaseVPNLayer::Connected);
            } },
        NoReconnectCase { "UnknownUid", QStringLiteral("DE-1"), [](AutoConnectVPNLayer&, FakeVPNLayer&) {} }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
