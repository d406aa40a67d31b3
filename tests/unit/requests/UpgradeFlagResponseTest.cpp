// The upgrade flags of the update reply, as parsed and as the update request signals them.
#include "requests/UpgradeFlagResponse.h"
#include "requests/UpdateRequest.h"

#include "QARequestTest.h"

namespace {

// The five outcomes a reply can lead to; with None, parse gives no value and the update request
// emits none of the four upgrade signals.
enum class Upgrade {
    None,
    ForceAutomatic,
    ForceManual,
    AutomaticOffer,
    ManualOffer,
};

// One row of the table below: name becomes the test's suffix, reply is both parsed directly and
// served by the mocked endpoint, and url is compared only in the two manual outcomes.
struct UpgradeCase {
    const char* name;
    QVariantMap reply;
    Upgrade expected;
    QString url;
};

// Builds a reply holding only the flags that were given: a default-constructed QVariant is
// invalid, so its key is left out, e.g. flags({}, true) gives a map with just "upgrade" set to
// true and flags({}, {}) gives an empty map.
QVariantMap flags(const QVariant& force, const QVariant& upgrade)
{
    QVariantMap reply;
    if (force.isValid()) {
        reply.insert(QStringLiteral("forceupgrade"), force);
    }
    if (upgrade.isValid()) {
        reply.insert(QStringLiteral("upgrade"), upgrade);
    }
    return reply;
}

const QString download = QStringLiteral("https://example.test/download");

class UpgradeFlagTest : public QARequestTest, public ::testing::WithParamInterface<UpgradeCase> { };

// Checks the parser and the request on the same reply: the expected response is (forced,
// automatic, URL), where the two manual outcomes carry the case URL and the automatic ones carry
// none.
TEST_P(UpgradeFlagTest, ParsesAndSignalsBeforeCompleted)
{
    const UpgradeCase& c = GetParam();
    const auto parsed = UpgradeFlagResponse::parse(c.reply);
    switch (c.expected) {
    case Upgrade::None:
        EXPECT_FALSE(parsed.has_value());
        break;
    case Upgrade::ForceAutomatic:
        EXPECT_EQ(parsed, UpgradeFlagResponse(true, true, std::nullopt));
        break;
    case Upgrade::ForceManual:
        EXPECT_EQ(parsed, UpgradeFlagResponse(true, false, c.url));
        break;
    case Upgrade::AutomaticOffer:
        EXPECT_EQ(parsed, UpgradeFlagResponse(false, true, std::nullopt));
        break;
    case Upgrade::ManualOffer:
        EXPECT_EQ(parsed, UpgradeFlagResponse(false, false, c.url));
        break;
    }

    // The same reply map is returned as JSON for the request's POST, so the signals must agree
    // with the parse result checked above.
    NetworkManagerQA::post(platformUrl("/update")).returnJson(c.reply);
    UpdateRequest request(&network, settings.get(), nullptr);
    QSignalSpy forceAutomatic(&request, &UpdateRequest::forceAutomaticUpgrade);
    QSignalSpy forceManual(&request, &UpdateRequest::forceManualUpgrade);
    QSignalSpy automatic(&request, &UpdateRequest::automaticUpdateAvailable);
    QSignalSpy manual(&request, &UpdateRequest::manualUpdateAvailable);
    QSignalSpy completed(&request, &BaseRequest::completed);
    // Stays -1 if completed never reaches the lambda, which then fails the comparison after the
    // wait.
    int signalsAtCompletion = -1;
    // The lambda runs while completed is being emitted, so it counts only the upgrade signals
    // emitted before completion, proving they come first.
    QObject::connect(&request, &BaseRequest::completed, [&] {
        signalsAtCompletion = SignalWait::total({ &forceAutomatic, &forceManual, &automatic, &manual });
    });
    request.execute();
    ASSERT_TRUE(completed.wait());
    // A reply gives at most one upgrade signal, and a None reply gives none.
    const int expectedSignals = c.expected == Upgrade::None ? 0 : 1;
    EXPECT_EQ(signalsAtCompletion, expectedSignals);
    // Comparing the final total with the total at completion shows that no upgrade signal arrives
    // after completed.
    EXPECT_EQ(SignalWait::total({ &forceAutomatic, &forceManual, &automatic, &manual }), expectedSignals);
    EXPECT_EQ(forceAutomatic.count(), c.expected == Upgrade::ForceAutomatic ? 1 : 0);
    EXPECT_EQ(forceManual.count(), c.expected == Upgrade::ForceManual ? 1 : 0);
    EXPECT_EQ(automatic.count(), c.expected == Upgrade::AutomaticOffer ? 1 : 0);
    EXPECT_EQ(manual.count(), c.expected == Upgrade::ManualOffer ? 1 : 0);
    // The URL is the first argument of the manual signals, matched against the case's download
    // URL.
    if (!forceManual.isEmpty()) {
        EXPECT_EQ(forceManual.at(0).at(0).toString(), c.url);
    }
    if (!manual.isEmpty()) {
        EXPECT_EQ(manual.at(0).at(0).toString(), c.url);
    }
}

// The rows fix the rules: "upgrade" offers an automatic upgrade when it is true or the text true
// in any case, a manual one when it is a URL, and nothing for "False" or the number 1;
// "forceupgrade" forces only when it is true or the text true in any case, so 1 and "yes" fall
// back to the upgrade value, and a forced reply is manual only with a URL, otherwise automatic
// even with upgrade false or absent.
INSTANTIATE_TEST_SUITE_P(Flags, UpgradeFlagTest,
    ::testing::Values(UpgradeCase { "nothing", flags({}, {}), Upgrade::None, {} },
        UpgradeCase { "both_false", flags(false, false), Upgrade::None, {} },
        UpgradeCase { "upgrade_text_false_any_case", flags({}, QStringLiteral("False")), Upgrade::None, {} },
        UpgradeCase { "upgrade_number", flags({}, 1), Upgrade::None, {} },
        UpgradeCase { "offer_automatic_bool", flags({}, true), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "offer_automatic_text", flags(false, QStringLiteral("TRUE")), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "offer_automatic_text_lower", flags({}, QStringLiteral("true")), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "offer_manual", flags({}, download), Upgrade::ManualOffer, download },
        UpgradeCase { "force_number_is_not_forced", flags(1, download), Upgrade::ManualOffer, download },
        UpgradeCase {
            "force_other_text_is_not_forced", flags(QStringLiteral("yes"), true), Upgrade::AutomaticOffer, {} },
        UpgradeCase { "forced_only", flags(true, {}), Upgrade::ForceAutomatic, {} },
        UpgradeCase {
            "forced_text_any_case_automatic", flags(QStringLiteral("tRuE"), true), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_upgrade_text_true", flags(true, QStringLiteral("true")), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_upgrade_text_false", flags(true, QStringLiteral("FALSE")), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_upgrade_bool_false", flags(true, false), Upgrade::ForceAutomatic, {} },
        UpgradeCase { "forced_manual", flags(QStringLiteral("true"), download), Upgrade::ForceManual, download },
        UpgradeCase { "forced_manual_upper", flags(QStringLiteral("TRUE"), download), Upgrade::ForceManual, download }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
