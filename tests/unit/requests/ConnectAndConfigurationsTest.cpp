// The connect request (what is sent, refusals with and without usable entries) and the reading of
// server lists.
#include "requests/ConfigurationsListResponse.h"
#include "requests/ConnectRequest.h"

#include "QARequestTest.h"

#include <functional>

namespace {

// A minimal valid configuration. Its uid, ams-1, is the value each connect mock expects as the
// configuration parameter.
ConfigurationModel someConfiguration()
{
    return *ConfigurationModel::create(QStringLiteral("ams-1"), QStringLiteral("Amsterdam"), QStringLiteral("NL"),
        ConfigurationFlag::ShowMember, {},
        *ConfigurationOpenVPNModel::create(
            QStringLiteral("client"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}));
}

// One button of a refusal, made of the text shown on it and the action string it carries.
QVariantMap action(const QString& title, const QString& name)
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("action"), name } };
}

// Builds one entry of the errors list. Passing withActions as false leaves out the actions key
// entirely, which is a different input from an empty list.
QVariantMap refusal(const QString& title, const QString& message, const QVariantList& actions, bool withActions = true)
{
    QVariantMap map { { QStringLiteral("title"), title }, { QStringLiteral("message"), message } };
    if (withActions) {
        map.insert(QStringLiteral("actions"), actions);
    }
    return map;
}

// Names which of the three signals a case expects to see.
enum class Result {
    Completed,
    CompletedWithError,
    Failed,
};

// A named case: the reply the server sends, the signal expected, and that signal's arguments.
struct ConnectCase {
    const char* name;
    QVariantMap reply;
    Result result;
    QVariantList arguments; // of completedWithError, or the text of failed
};

// Adds the connect cases as a parameter on top of the shared request fixture.
class ConnectReplyTest : public QARequestTest, public ::testing::WithParamInterface<ConnectCase> { };

// Each reply must produce exactly one of the three signals. The mock accepts the call only if the
// configuration and the email credentials are sent.
TEST_P(ConnectReplyTest, ReplyGivesOneOutcome)
{
    const ConnectCase& c = GetParam();
    NetworkManagerQA::postOnce(accountUrl("/connect"))
        .withParam(QStringLiteral("configuration"), QStringLiteral("ams-1"))
        .withParam(QStringLiteral("emailaddress"), QStringLiteral("a@b.test"))
        .withParam(QStringLiteral("password"), QStringLiteral("pw"))
        .returnJson(c.reply);
    ConnectRequest request(&network, settings.get(), emailAccount(QStringLiteral("a@b.test"), QStringLiteral("pw")),
        someConfiguration(), nullptr);
    QSignalSpy completed(&request, &BaseRequest::completed);
    QSignalSpy refused(&request, &ConnectRequest::completedWithError);
    QSignalSpy failed(&request, &BaseRequest::failed);
    request.execute();
    ASSERT_TRUE(SignalWait::any({ &completed, &refused, &failed }));
    // Lets any second, later signal arrive before the total is counted, so that a double outcome
    // would be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(SignalWait::total({ &completed, &refused, &failed }), 1);
    switch (c.result) {
    case Result::Completed:
        EXPECT_EQ(completed.count(), 1);
        break;
    case Result::CompletedWithError:
        ASSERT_EQ(refused.count(), 1);
        // completedWithError carries the title, the message, the button titles and the matching
        // actions in the same order, as the refusal_with_buttons case shows.
        EXPECT_EQ(refused.at(0), c.arguments);
        break;
    case Result::Failed:
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0), c.arguments);
        break;
    }
}

// The text that failed carries when the errors value, or every entry in it, cannot be used.
const QVariantList cannotParse { QStringLiteral("Cannot parse server response") };

// Traced rules: a reply with no errors key or an empty list connects. A refusal entry needs a
// message, and each button needs a non-empty action. An empty title and a missing actions key are
// both accepted and give empty lists. The first usable entry is reported and the rest are ignored.
// A reply whose only entry is unusable fails, and so does an errors value that is not a list.
INSTANTIATE_TEST_SUITE_P(Replies, ConnectReplyTest,
    ::testing::Values(ConnectCase { "no_errors_key", {}, Result::Completed, {} },
        ConnectCase { "empty_error_list", { { QStringLiteral("errors"), QVariantList() } }, Result::Completed, {} },
        ConnectCase { "refusal_with_buttons",
            { { QStringLiteral("errors"),
                QVariantList { refusal(QStringLiteral("Subscription required"), QStringLiteral("Subscribe first"),
                    { action(QStringLiteral("Subscribe"), QStringLiteral("https://s.test/sub")),
                        action(QStringLiteral("Close"), QStringLiteral("close")) }) } } },
            Result::CompletedWithError,
            { QStringLiteral("Subscription required"), QStringLiteral("Subscribe first"),
                QStringList { QStringLiteral("Subscribe"), QStringLiteral("Close") },
                QStringList { QStringLiteral("https://s.test/sub"), QStringLiteral("close") } } },
        ConnectCase { "refusal_without_actions_key",
            { { QStringLiteral("errors"), QVariantList { refusal(QString(), QStringLiteral("No"), {}, false) } } },
            Result::CompletedWithError, { QString(), QStringLiteral("No"), QStringList(), QStringList() } },
        ConnectCase { "only_entry_has_empty_action",
            { { QStringLiteral("errors"),
                QVariantList { refusal(
                    QStringLiteral("T"), QStringLiteral("M"), { action(QStringLiteral("Go"), QString()) }) } } },
            Result::Failed, cannotParse },
        ConnectCase { "only_entry_has_no_message",
            { { QStringLiteral("errors"), QVariantList { refusal(QStringLiteral("T"), QString(), {}) } } },
            Result::Failed, cannotParse },
        ConnectCase { "first_usable_entry_wins",
            { { QStringLiteral("errors"),
                QVariantList { refusal(QStringLiteral("Unusable"), QString(), {}),
                    refusal(QStringLiteral("First"), QStringLiteral("one"), {}),
                    refusal(QStringLiteral("Second"), QStringLiteral("two"), {}) } } },
            Result::CompletedWithError,
            { QStringLiteral("First"), QStringLiteral("one"), QStringList(), QStringList() } },
        // Anything but a list is no agreement to connect.
        ConnectCase { "errors_not_a_list", { { QStringLiteral("errors"), QStringLiteral("denied") } }, Result::Failed,
            cannotParse }),
    [](const auto& info) { return std::string(info.param.name); });

// The credentials sent depend on the account kind. A username account sends username and password
// but no emailaddress. A Google interactive sign-in sends its id token and no password. The empty
// request queue at the end shows that both one-shot expectations were used.
TEST_F(QARequestTest, ConnectSendsTheCredentialsOfTheSignInKind)
{
    const auto username = usernameAccount(QStringLiteral("walker"), QStringLiteral("w@x.test"), QStringLiteral("pw"));
    const auto google = *AccountModel::create(*AccountOnlineModel::create(
        *AccountGoogleInteractiveModel::create(QStringLiteral("n"), QStringLiteral("g-token"), QStringLiteral("r")),
        std::nullopt, std::nullopt, std::nullopt));
    NetworkManagerQA::postOnce(accountUrl("/connect"))
        .withParam(QStringLiteral("configuration"), QStringLiteral("ams-1"))
        .withParam(QStringLiteral("username"), QStringLiteral("walker"))
        .withParam(QStringLiteral("password"), QStringLiteral("pw"))
        .withoutParam(QStringLiteral("emailaddress"))
        .returnJson({});
    NetworkManagerQA::postOnce(accountUrl("/connect"))
        .withParam(QStringLiteral("configuration"), QStringLiteral("ams-1"))
        .withParam(QStringLiteral("google_id_token"), QStringLiteral("g-token"))
        .withoutParam(QStringLiteral("password"))
        .returnJson({});
    // Each account gets its own request and must complete before the next one is built.
    for (const AccountModel& account : { username, google }) {
        ConnectRequest request(&network, settings.get(), account, someConfiguration(), nullptr);
        QSignalSpy completed(&request, &BaseRequest::completed);
        request.execute();
        EXPECT_TRUE(completed.wait());
    }
    EXPECT_TRUE(NetworkManagerQA::requests.empty());
}

// A free account sends nothing, yet completed still arrives, and only on a later turn of the event
// loop.
TEST_F(QARequestTest, ConnectForOfflineAccountsMakesNoCall)
{
    // No mock: a network call would throw.
    ConnectRequest request(
        &network, settings.get(), *AccountModel::create(*AccountFreeModel::create()), someConfiguration(), nullptr);
    QSignalSpy completed(&request, &BaseRequest::completed);
    request.execute();
    // Zero right after execute shows the outcome is postponed rather than emitted inside execute.
    EXPECT_EQ(completed.count(), 0);
    EXPECT_TRUE(completed.wait());
}

// An HTTP error status is reported through failed with the transport's own text, not as a parse
// failure.
TEST_F(QARequestTest, ConnectTransportFailurePassesTheText)
{
    NetworkManagerQA::post(accountUrl("/connect")).returnError(403);
    ConnectRequest request(&network, settings.get(), emailAccount(QStringLiteral("a@b.test"), QStringLiteral("pw")),
        someConfiguration(), nullptr);
    QSignalSpy failed(&request, &BaseRequest::failed);
    request.execute();
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("HTTP Status: 403"));
}

// --- path lookups ------------------------------------------------------------------------------

TEST(ConfigurationsListResponseTest, PathLookups)
{
    // Paths are dot-separated keys that walk down through nested maps. The leaf values cover
    // strings, real booleans, case variants, a leading space, a number and a null.
    const QVariantMap root { { QStringLiteral("a"),
        QVariantMap { { QStringLiteral("b"),
            QVariantMap { { QStringLiteral("text"), QStringLiteral("x") }, { QStringLiteral("yes"), true },
                { QStringLiteral("no"), false }, { QStringLiteral("upper"), QStringLiteral("TRUE") },
                { QStringLiteral("mixed"), QStringLiteral("tRuE") },
                { QStringLiteral("spaced"), QStringLiteral(" true") }, { QStringLiteral("one"), 1 },
                { QStringLiteral("null"), QVariant() } } } } } };
    EXPECT_EQ(ConfigurationsListResponse::getItem(root, QStringLiteral("a.b.text")).toString(), QStringLiteral("x"));
    // A missing key, a step past a leaf that is not a map, and a stored null all give an invalid
    // QVariant.
    EXPECT_FALSE(ConfigurationsListResponse::getItem(root, QStringLiteral("a.missing.text")).isValid());
    EXPECT_FALSE(ConfigurationsListResponse::getItem(root, QStringLiteral("a.b.text.deeper")).isValid());
    EXPECT_FALSE(ConfigurationsListResponse::getItem(root, QStringLiteral("a.b.null")).isValid());

    // getStringItem accepts only values that really are strings. A number, a boolean or a map all
    // give nullopt, never a converted value.
    EXPECT_EQ(ConfigurationsListResponse::getStringItem(root, QStringLiteral("a.b.text")), QStringLiteral("x"));
    EXPECT_EQ(ConfigurationsListResponse::getStringItem(root, QStringLiteral("a.b.one")), std::nullopt);
    EXPECT_EQ(ConfigurationsListResponse::getStringItem(root, QStringLiteral("a.b.yes")), std::nullopt);
    EXPECT_EQ(ConfigurationsListResponse::getStringItem(root, QStringLiteral("a.b")), std::nullopt);

    // getBoolItem accepts a real true, or the string true in any letter case but without trimming,
    // so " true" is false. Numbers, other text, null and missing paths all read as false.
    const std::pair<const char*, bool> bools[] = { { "a.b.yes", true }, { "a.b.no", false }, { "a.b.upper", true },
        { "a.b.mixed", true }, { "a.b.spaced", false }, { "a.b.one", false }, { "a.b.text", false },
        { "a.b.null", false }, { "a.missing", false } };
    for (const auto& [path, expected] : bools) {
        EXPECT_EQ(ConfigurationsListResponse::getBoolItem(root, QString::fromLatin1(path)), expected) << path;
    }
}

// --- configuration entries ---------------------------------------------------------------------

QVariantMap openVPNSettings()
{
    // Settings that pass as OpenVPN. The empty username is there to show that an empty value is
    // dropped rather than stored.
    return { { QStringLiteral("configuration"), QStringLiteral("client\nremote 127.0.0.1 1194\n") },
        { QStringLiteral("cacertificate"), QStringLiteral("CA") }, { QStringLiteral("username"), QStringLiteral("") } };
}

// The smallest settings map that passes as IKEv2.
QVariantMap ikev2Settings()
{
    return { { QStringLiteral("address"), QStringLiteral("127.0.0.1") } };
}

// Builds one server entry. Extra keys are inserted after the defaults, so they can also replace
// the uid, name, country or settings.
QVariantMap configurationEntry(const QVariant& uid, const QVariantMap& settings, const QVariantMap& extra = {})
{
    QVariantMap entry { { QStringLiteral("configuration"), uid }, { QStringLiteral("name"), QStringLiteral("Server") },
        { QStringLiteral("country"), QStringLiteral("NL") }, { QStringLiteral("settings"), settings } };
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        entry.insert(it.key(), it.value());
    }
    return entry;
}

// Takes base by value and overlays more onto it, with keys from more winning.
QVariantMap merged(QVariantMap base, const QVariantMap& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        base.insert(it.key(), it.value());
    }
    return base;
}

// A named entry together with the check run on its parse result.
struct EntryCase {
    const char* name;
    QVariantMap entry;
    std::function<void(const std::optional<ConfigurationModel>&)> check;
};

class ConfigurationEntryTest : public ::testing::TestWithParam<EntryCase> { };

TEST_P(ConfigurationEntryTest, Parses)
{
    GetParam().check(ConfigurationsListResponse::parseConfigurationModel(GetParam().entry));
}

// Used for entries that parseConfigurationModel must turn down, giving nullopt.
const auto rejected = [](const std::optional<ConfigurationModel>& c) { EXPECT_FALSE(c.has_value()); };
// Builds a check that compares only the top-level configuration flags.
const auto flagsAre = [](ConfigurationFlags expected) {
    return [expected](const std::optional<ConfigurationModel>& c) {
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->getFlags(), expected);
    };
};

// Builds group.kind.username and group.kind.password inside the settings. As include.client, these
// two map to the client username and client password flags.
QVariantMap include(const char* group, const char* kind, const QVariant& username, const QVariant& password)
{
    return { { QString::fromLatin1(group),
        QVariantMap { { QString::fromLatin1(kind),
            QVariantMap { { QStringLiteral("username"), username }, { QStringLiteral("password"), password } } } } } };
}

// Traced rules: the uid must be a string, so 42 is rejected. Settings must form a valid OpenVPN or
// IKEv2 set, and OpenVPN wins when both are valid. Flags are read the way getBoolItem reads them,
// so "yes" and 1 leave a flag unset, while "TRUE" and "tRUE" set it. include.account.openvpn and
// include.account.ikev2 set the per-protocol account flags.
INSTANTIATE_TEST_SUITE_P(Entries, ConfigurationEntryTest,
    ::testing::Values(EntryCase { "openvpn", configurationEntry(QStringLiteral("u1"), openVPNSettings()),
                          [](const auto& c) {
                              ASSERT_TRUE(c.has_value());
                              EXPECT_EQ(c->getUid(), QStringLiteral("u1"));
                              ASSERT_NE(c->getOpenVPN(), nullptr);
                              EXPECT_EQ(c->getOpenVPN()->getCaCertificate(), QStringLiteral("CA"));
                              // Present but empty is dropped.
                              EXPECT_FALSE(c->getOpenVPN()->getUsername().has_value());
                              // No showmember, subscription, showsubscriber or include keys means
                              // no flags at all.
                              EXPECT_EQ(c->getFlags(), ConfigurationFlags());
                          } },
        EntryCase { "numeric_uid", configurationEntry(42, openVPNSettings()), rejected },
        EntryCase { "no_valid_protocol",
            configurationEntry(QStringLiteral("u1"), { { QStringLiteral("username"), QStringLiteral("x") } }),
            rejected },
        EntryCase { "ikev2_fallback", configurationEntry(QStringLiteral("u1"), ikev2Settings()),
            [](const auto& c) {
                // IKEv2 settings on their own are enough to produce the IKEv2 part.
                ASSERT_TRUE(c.has_value());
                ASSERT_NE(c->getIKEv2(), nullptr);
                EXPECT_EQ(c->getIKEv2()->getAddress(), QStringLiteral("127.0.0.1"));
            } },
        EntryCase { "both_valid_is_openvpn",
            configurationEntry(QStringLiteral("u1"), merged(openVPNSettings(), ikev2Settings())),
            [](const auto& c) {
                // When both protocols are valid, the OpenVPN part is the one built.
                ASSERT_TRUE(c.has_value());
                EXPECT_NE(c->getOpenVPN(), nullptr);
            } },
        EntryCase { "boolean_flags",
            configurationEntry(QStringLiteral("u1"),
                merged(openVPNSettings(), include("include", "client", true, false)),
                { { QStringLiteral("showmember"), true }, { QStringLiteral("subscription"), false },
                    { QStringLiteral("showsubscriber"), true } }),
            flagsAre(ConfigurationFlag::ShowMember | ConfigurationFlag::ShowSubscriber
                | ConfigurationFlag::IncludeClientUsername) },
        EntryCase { "string_flags_any_case",
            configurationEntry(QStringLiteral("u1"),
                merged(openVPNSettings(), include("include", "client", QStringLiteral("TRUE"), QStringLiteral("True"))),
                { { QStringLiteral("showmember"), QStringLiteral("true") },
                    { QStringLiteral("subscription"), QStringLiteral("tRUE") },
                    { QStringLiteral("showsubscriber"), QStringLiteral("yes") } }),
            flagsAre(ConfigurationFlag::ShowMember | ConfigurationFlag::Subscription
                | ConfigurationFlag::IncludeClientUsername | ConfigurationFlag::IncludeClientPassword) },
        EntryCase { "number_flag_is_not_set",
            configurationEntry(QStringLiteral("u1"), openVPNSettings(), { { QStringLiteral("showmember"), 1 } }),
            flagsAre({}) },
        EntryCase { "openvpn_account_flags",
            configurationEntry(QStringLiteral("u1"),
                merged(openVPNSettings(),
                    { { QStringLiteral("include"),
                        QVariantMap { { QStringLiteral("account"),
                            QVariantMap { { QStringLiteral("openvpn"),
                                QVariantMap { { QStringLiteral("clientcertificate"), true },
                                    { QStringLiteral("clientkey"), QStringLiteral("TRUE") },
                                    { QStringLiteral("username"), false },
                                    { QStringLiteral("password"), true } } } } } } } })),
            [](const auto& c) {
                // clientkey given as the string TRUE counts, and username false does not, which
                // leaves three of the four account flags set.
                ASSERT_TRUE(c.has_value());
                EXPECT_EQ(c->getOpenVPN()->getFlags(),
                    ConfigurationOpenVPNFlag::IncludeAccountClientCertificate
                        | ConfigurationOpenVPNFlag::IncludeAccountClientKey
                        | ConfigurationOpenVPNFlag::IncludeAccountPassword);
            } },
        EntryCase { "ikev2_account_flags",
            configurationEntry(QStringLiteral("u1"),
                merged(ikev2Settings(),
                    { { QStringLiteral("include"),
                        QVariantMap { { QStringLiteral("account"),
                            QVariantMap { { QStringLiteral("ikev2"),
                                QVariantMap { { QStringLiteral("username"), true },
                                    { QStringLiteral("password"), QStringLiteral("true") } } } } } } } })),
            [](const auto& c) {
                // The string true counts the same as a real true.
                ASSERT_TRUE(c.has_value());
                ASSERT_NE(c->getIKEv2(), nullptr);
                EXPECT_EQ(c->getIKEv2()->getFlags(),
                    ConfigurationIKEv2Flag::IncludeAccountUsername | ConfigurationIKEv2Flag::IncludeAccountPassword);
            } },
        EntryCase { "tags_invalid_and_duplicate_skipped",
            configurationEntry(QStringLiteral("u1"), openVPNSettings(),
                { { QStringLiteral("tags"),
                    QVariantList { QVariantMap { { QStringLiteral("text"), QStringLiteral("Fast") },
                                       { QStringLiteral("color"), QStringLiteral("#2e7d32") } },
                        QVariantMap { { QStringLiteral("text"), QStringLiteral("Bad") },
                            { QStringLiteral("color"), QStringLiteral("nocolour") } },
                        QVariantMap { { QStringLiteral("text"), QStringLiteral("Fast") },
                            { QStringLiteral("color"), QStringLiteral("#2e7d32") } },
                        QVariantMap { { QStringLiteral("text"), QStringLiteral("TCP") },
                            { QStringLiteral("color"), QStringLiteral("steelblue") } } } } }),
            [](const auto& c) {
                // The Bad tag is skipped because its colour does not parse, while steelblue does.
                // The repeated Fast tag is skipped too. The rest keep their order, which leaves
                // Fast followed by TCP.
                ASSERT_TRUE(c.has_value());
                ASSERT_EQ(c->getTags().size(), 2u);
                EXPECT_EQ(c->getTags().at(0).getName(), QStringLiteral("Fast"));
                EXPECT_EQ(c->getTags().at(1).getName(), QStringLiteral("TCP"));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// parse skips items that are not maps, as well as entries that parseConfigurationModel rejects,
// and it keeps only the first entry for each uid. Traced: a is kept, 42 is rejected, the string is
// skipped, b is kept, and the second a is dropped, so two entries remain.
TEST(ConfigurationsListResponseTest, ListKeepsFirstOfEachUidAndSkipsBadEntries)
{
    const QVariantMap reply { { QStringLiteral("configurations"),
        QVariantList { configurationEntry(QStringLiteral("a"), openVPNSettings()),
            configurationEntry(42, openVPNSettings()), QStringLiteral("not a map"),
            configurationEntry(QStringLiteral("b"), ikev2Settings()),
            configurationEntry(QStringLiteral("a"), ikev2Settings()) } } };
    const auto list = ConfigurationsListResponse::parse(reply);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(0).getUid(), QStringLiteral("a"));
    EXPECT_NE(list->at(0).getOpenVPN(), nullptr); // the first "a", not the IKEv2 one
    EXPECT_EQ(list->at(1).getUid(), QStringLiteral("b"));

    // An empty list is a valid, empty result, which is distinct from nullopt.
    EXPECT_EQ(ConfigurationsListResponse::parse(QVariantMap { { QStringLiteral("configurations"), QVariantList() } }),
        std::vector<ConfigurationModel>());
    // A missing configurations key, or a value that is not a list, gives nullopt.
    EXPECT_FALSE(ConfigurationsListResponse::parse(QVariantMap()).has_value());
    EXPECT_FALSE(ConfigurationsListResponse::parse(QVariantMap { { QStringLiteral("configurations"), QVariantMap() } })
                     .has_value());
    EXPECT_FALSE(
        ConfigurationsListResponse::parse(QVariantMap { { QStringLiteral("configurations"), QStringLiteral("x") } })
            .has_value());
}

} // namespace
