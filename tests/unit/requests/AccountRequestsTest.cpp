// Account requests and their reply parsing over the test doubles: what is sent per account kind,
// how a reply confirms, rebuilds and stores the account, and how failures are reported.
#include "requests/AccountRequest.h"
#include "requests/LoginRequest.h"
#include "requests/PasswordRecoveryRequest.h"
#include "requests/RegistrationRequest.h"
#include "requests/ReplyDateTime.h"

#include "QARequestTest.h"

#include <QJsonDocument>

#include <ctime>
#include <functional>

namespace {

// Which of the three account signals was seen; None means the wait ended without any of them.
enum class Outcome {
    Valid,
    Invalid,
    NetworkError,
    None,
};

// The spies connect on construction, so each test builds this object before calling execute(); a
// signal emitted earlier would not be recorded.
struct AccountSpies {
    QSignalSpy valid;
    QSignalSpy invalid;
    QSignalSpy networkError;

    explicit AccountSpies(BaseAccountRequest* request)
        : valid(request, &BaseAccountRequest::accountValid)
        , invalid(request, &BaseAccountRequest::accountInvalid)
        , networkError(request, &BaseAccountRequest::networkError)
    {
    }

    // Waits for the outcome and checks that it is the only one.
    Outcome wait()
    {
        // The return value is ignored: if the wait ends without a signal, the count check below
        // fails and None is returned.
        SignalWait::any({ &valid, &invalid, &networkError });
        // Lets any further queued signal arrive, so a second outcome sent after the first is
        // counted by the check below.
        QCoreApplication::processEvents();
        EXPECT_EQ(valid.count() + invalid.count() + networkError.count(), 1);
        // Checked in this order, so if several signals fired, the count check fails and Valid is
        // reported over Invalid, and Invalid over NetworkError.
        if (!valid.isEmpty()) {
            return Outcome::Valid;
        }
        if (!invalid.isEmpty()) {
            return Outcome::Invalid;
        }
        return networkError.isEmpty() ? Outcome::None : Outcome::NetworkError;
    }
    // The message argument of accountInvalid or networkError. It is empty when the outcome was
    // Valid or None, since accountValid's arguments are not read.
    QString text() const
    {
        if (!invalid.isEmpty()) {
            return invalid.at(0).at(0).toString();
        }
        return networkError.isEmpty() ? QString() : networkError.at(0).at(0).toString();
    }
};

// Mixed letter case and a '+' in the password: the mocks match these exact strings, so the form
// must carry them unchanged.
const QString storedEmail = QStringLiteral("User@Example.test");
const QString storedPassword = QStringLiteral("pw+secret");

// std::get throws std::bad_variant_access when the stored account is not an online one, which
// fails the test instead of reading the wrong alternative.
const AccountOnlineModel& online(const AccountModel& account)
{
    return std::get<AccountOnlineModel>(account.getAccount());
}

// text is compared only when outcome is not Valid, and check is called only when it is Valid, so
// the invalid cases leave check empty.
struct ReplyCase {
    const char* name;
    QVariantMap reply;
    Outcome outcome;
    QString text;
    std::function<void(const AccountOnlineModel&)> check;
};

QVariantMap withEmail(QVariantMap reply, const QString& email = QStringLiteral("user@example.test"))
{
    reply.insert(QStringLiteral("emailaddress"), email);
    return reply;
}

// One-key map, used for the entries of an errors list.
QVariantMap entry(const char* key, const QVariant& value)
{
    return { { QString::fromLatin1(key), value } };
}

// Run in a zone far from UTC: reply times must not be read as local time.
class AccountReplyTest : public QARequestTest, public ::testing::WithParamInterface<ReplyCase> {
protected:
    // Asia/Kolkata is UTC+5:30. The zone is changed before the base setup, and tzset() makes the C
    // runtime read the new TZ.
    void SetUp() override
    {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        QARequestTest::SetUp();
    }
    void TearDown() override
    {
        // The base is torn down first, then the zone is set to UTC rather than to whatever it was
        // before SetUp.
        QARequestTest::TearDown();
        qputenv("TZ", "UTC");
        tzset();
    }
};

TEST_P(AccountReplyTest, ReplyIsCheckedAndMerged)
{
    const ReplyCase& c = GetParam();
    // The account being validated carries OpenVPN credentials from an earlier sign-in.
    const AccountModel account = emailAccount(storedEmail, storedPassword,
        AccountOpenVPNModel::create(
            QStringLiteral("old-user"), QStringLiteral("old-pass"), std::nullopt, std::nullopt));
    // A one-shot mock that answers only a login carrying these two values and no referral
    // parameter.
    NetworkManagerQA::postOnce(accountUrl("/login"))
        .withParam(QStringLiteral("emailaddress"), storedEmail)
        .withParam(QStringLiteral("password"), storedPassword)
        .withoutParam(QStringLiteral("referral"))
        .returnJson(c.reply);
    LoginRequest request(&network, settings.get(), account, nullptr);
    AccountSpies spies(&request);
    request.execute();
    // Nothing is emitted inside execute(); every outcome arrives on a later turn of the event
    // loop.
    EXPECT_EQ(spies.valid.count() + spies.invalid.count() + spies.networkError.count(), 0);

    const Outcome outcome = spies.wait();
    // ASSERT, so a wrong outcome stops the case and prints the message that came with it.
    ASSERT_EQ(outcome, c.outcome) << spies.text().toStdString();
    const auto stored = settings->fetchAccountModel();
    // Refused replies and network errors leave the settings without an account.
    if (c.outcome != Outcome::Valid) {
        EXPECT_EQ(spies.text(), c.text);
        EXPECT_FALSE(stored.has_value());
        return;
    }
    ASSERT_TRUE(stored.has_value());
    // The reply holds no password, so the sign-in part keeps the one that was sent.
    const auto& signIn = std::get<AccountEmailInteractiveModel>(online(*stored).getAccount());
    EXPECT_EQ(signIn.getPassword(), storedPassword);
    c.check(online(*stored));
}

// Builds a check for the stored subscription, where nullopt means the field must be absent and the
// expiration is compared as seconds since the epoch. In full_subscription, "2030-01-02 03:04:05"
// read as UTC gives 1893553445; read as Kolkata local time it would be 19800 seconds less,
// 1893533645, which the zone set in SetUp would expose.
const auto subscriptionIs = [](bool has, std::optional<QString> name, std::optional<qint64> expiration,
                                std::optional<QString> subscribeUrl, std::optional<QString> memberUrl) {
    return [=](const AccountOnlineModel& account) {
        ASSERT_TRUE(account.getSubscription().has_value());
        const AccountSubscriptionModel& s = *account.getSubscription();
        EXPECT_EQ(s.getHasSubscription(), has);
        EXPECT_EQ(s.getSubscriptionName(), name);
        EXPECT_EQ(s.getExpirationDate().has_value(), expiration.has_value());
        // Compared only when both exist; a mismatch in presence is already reported just above.
        if (expiration && s.getExpirationDate()) {
            EXPECT_EQ(secondsSinceEpoch(*s.getExpirationDate()), *expiration);
        }
        EXPECT_EQ(s.getSubscriptionUrl(), subscribeUrl);
        EXPECT_EQ(s.getAccountUrl(), memberUrl);
    };
};

// In error lists, entries without a non-empty message are skipped and messages are joined with a
// newline ("First\nSecond"). A list with no usable message gives "Cannot parse server response",
// and an empty list is no error at all. A subscription map, even an empty one, means has is true.
// An expiration with a 'T' separator is not read, and an empty name counts as none.
INSTANTIATE_TEST_SUITE_P(
    Replies, AccountReplyTest,
    ::testing::Values(
        ReplyCase{ "email_in_other_letter_case", withEmail({}, QStringLiteral("USER@example.TEST")), Outcome::Valid, {},
                   [](const AccountOnlineModel& a) {
                       // The stored address takes the server's letter case.
                       EXPECT_EQ(std::get<AccountEmailInteractiveModel>(a.getAccount()).getEmail(),
                                 QStringLiteral("USER@example.TEST"));
                       // The reply has no subscription or ikev2 block, so both stay absent.
                       EXPECT_FALSE(a.getSubscription().has_value());
                       EXPECT_FALSE(a.getIKEv2().has_value());
                   } },
        ReplyCase{ "other_email", withEmail({}, QStringLiteral("someone@else.test")), Outcome::Invalid,
                   QStringLiteral("Cannot validate the account"), {} },
        ReplyCase{ "no_email", {}, Outcome::Invalid, QStringLiteral("Cannot validate the account"), {} },
        ReplyCase{ "errors_without_messages",
                   withEmail({ { QStringLiteral("errors"),
                                 QVariantList{ entry("error", QStringLiteral("bad")), entry("message", QString()) } } }),
                   Outcome::Invalid, QStringLiteral("Cannot parse server response"), {} },
        ReplyCase{ "errors_with_messages",
                   withEmail({ { QStringLiteral("errors"),
                                 QVariantList{ entry("message", QStringLiteral("First")), entry("error", QStringLiteral("x")),
                                               entry("message", QStringLiteral("Second")) } } }),
                   Outcome::Invalid, QStringLiteral("First\nSecond"), {} },
        ReplyCase{ "empty_error_list", withEmail({ { QStringLiteral("errors"), QVariantList() } }), Outcome::Valid, {},
                   [](const AccountOnlineModel&) {} },
        ReplyCase{ "missing_openvpn_clears_stored_credentials", withEmail({}), Outcome::Valid, {},
                   [](const AccountOnlineModel& a) { EXPECT_FALSE(a.getOpenVPN().has_value()); } },
        ReplyCase{ "openvpn_not_a_map_clears", withEmail({ { QStringLiteral("openvpn"), QStringLiteral("x") } }),
                   Outcome::Valid, {}, [](const AccountOnlineModel& a) { EXPECT_FALSE(a.getOpenVPN().has_value()); } },
        ReplyCase{ "openvpn_block",
                   withEmail({ { QStringLiteral("openvpn"),
                                 QVariantMap{ { QStringLiteral("username"), QStringLiteral("u") },
                                              { QStringLiteral("password"), QStringLiteral("p") },
                                              { QStringLiteral("clientcertificate"), QStringLiteral("C") },
                                              { QStringLiteral("clientkey"), QStringLiteral("K") } } } }),
                   Outcome::Valid, {},
                   [](const AccountOnlineModel& a) {
                       // A full block replaces the earlier "old-user" credentials with all four
                       // values from the reply.
                       EXPECT_EQ(a.getOpenVPN(), AccountOpenVPNModel::create(QStringLiteral("u"), QStringLiteral("p"),
                                                                             QStringLiteral("C"), QStringLiteral("K")));
                   } },
        ReplyCase{ "openvpn_certificate_only",
                   withEmail({ { QStringLiteral("openvpn"), entry("clientcertificate", QStringLiteral("C")) } }),
                   Outcome::Valid, {},
                   [](const AccountOnlineModel& a) {
                       // A block with only a certificate still yields credentials, and the
                       // username is not carried over from the earlier "old-user" ones.
                       ASSERT_TRUE(a.getOpenVPN().has_value());
                       EXPECT_EQ(a.getOpenVPN()->getCertificate(), QStringLiteral("C"));
                       EXPECT_FALSE(a.getOpenVPN()->getUsername().has_value());
                   } },
        ReplyCase{ "ikev2_block",
                   withEmail({ { QStringLiteral("ikev2"), QVariantMap{ { QStringLiteral("username"), QStringLiteral("i") },
                                                                      { QStringLiteral("password"), QStringLiteral("j") } } } }),
                   Outcome::Valid, {},
                   [](const AccountOnlineModel& a) {
                       // The ikev2 block becomes IKEv2 credentials holding its username and
                       // password.
                       EXPECT_EQ(a.getIKEv2(), AccountIKEv2Model::create(QStringLiteral("i"), QStringLiteral("j")));
                   } },
        ReplyCase{ "empty_subscription", withEmail({ { QStringLiteral("subscription"), QVariantMap() } }), Outcome::Valid,
                   {}, subscriptionIs(true, std::nullopt, std::nullopt, std::nullopt, std::nullopt) },
        ReplyCase{ "full_subscription",
                   withEmail({ { QStringLiteral("subscription"),
                                 QVariantMap{ { QStringLiteral("name"), QStringLiteral("Premium") },
                                              { QStringLiteral("expiration"), QStringLiteral("2030-01-02 03:04:05") },
                                              { QStringLiteral("subscribeurl"), QStringLiteral("https://s.test/sub") },
                                              { QStringLiteral("memberurl"), QStringLiteral("https://s.test/me") } } } }),
                   Outcome::Valid, {},
                   subscriptionIs(true, QStringLiteral("Premium"), 1893553445, QStringLiteral("https://s.test/sub"),
                                  QStringLiteral("https://s.test/me")) },
        ReplyCase{ "expiration_in_another_format",
                   withEmail({ { QStringLiteral("subscription"),
                                 QVariantMap{ { QStringLiteral("expiration"), QStringLiteral("2030-01-02T03:04:05") },
                                              { QStringLiteral("name"), QString() } } } }),
                   Outcome::Valid, {}, subscriptionIs(true, std::nullopt, std::nullopt, std::nullopt, std::nullopt) }),
    [](const auto& info) { return std::string(info.param.name); });

// --- usage limits --------------------------------------------------------------------------------

struct LimitsCase {
    // expected as nullopt means no statistics may remain stored after the reply.
    const char* name;
    QVariantMap subscription;
    std::optional<VPNStatisticsModel> expected;
};

class UsageLimitsTest : public QARequestTest, public ::testing::WithParamInterface<LimitsCase> { };

TEST_P(UsageLimitsTest, AreStoredAsStatistics)
{
    const LimitsCase& c = GetParam();
    // Statistics from an earlier sign-in, replaced or removed by this reply.
    settings->storeVPNStatisticsModel(
        VPNStatisticsModel::create(VPNStatisticsEntryModel::create(9, 9, 9), std::nullopt));
    // A mock that is not one-shot, on the account endpoint, answering with storedEmail so the
    // account matches.
    NetworkManagerQA::post(accountUrl("/account"))
        .returnJson(withEmail({ { QStringLiteral("subscription"), c.subscription } }, storedEmail));
    AccountRequest request(&network, settings.get(), emailAccount(storedEmail, storedPassword), nullptr);
    AccountSpies spies(&request);
    request.execute();
    // The earlier statistics (9, 9, 9 with no second entry) must be replaced or removed and never
    // merged, so the whole model is compared.
    ASSERT_EQ(spies.wait(), Outcome::Valid);
    EXPECT_EQ(settings->fetchVPNStatisticsModel(), c.expected);
}

// An invalid QVariant leaves the key out, so the "nothing" case sends an empty subscription map.
QVariantMap limits(QVariant dataLimit, QVariant dataUsed, QVariant timeLimit, QVariant timeUsed)
{
    QVariantMap map;
    const std::pair<const char*, QVariant> values[] = { { "datalimit", dataLimit }, { "datautilized", dataUsed },
        { "timelimit", timeLimit }, { "timeutilized", timeUsed } };
    for (const auto& [key, value] : values) {
        if (value.isValid()) {
            map.insert(QString::fromLatin1(key), value);
        }
    }
    return map;
}

// The first entry passed to create is time and the second is data. In data_and_time, timelimit
// 3600 and timeutilized 60 give the first, and datalimit 5000000000, which is beyond 32 bits, with
// datautilized 1000 gives the second. In data_only, timeutilized 50 without a timelimit gives no
// time entry, and in used_without_limit a zero limit gives none either. In negative_and_text, -5
// becomes 0 so the data entry goes, the text "100" is read as 100 and "abc" as 0.
INSTANTIATE_TEST_SUITE_P(Limits, UsageLimitsTest,
    ::testing::Values(LimitsCase { "data_and_time", limits(5000000000.0, 1000, 3600, 60),
                          VPNStatisticsModel::create(VPNStatisticsEntryModel::create(3600, 60, 0),
                              VPNStatisticsEntryModel::create(5000000000ULL, 1000, 0)) },
        LimitsCase { "data_only", limits(1000, 10, QVariant(), 50),
            VPNStatisticsModel::create(std::nullopt, VPNStatisticsEntryModel::create(1000, 10, 0)) },
        LimitsCase { "used_without_limit_is_no_entry", limits(0, 10, 0, 10), std::nullopt },
        LimitsCase { "nothing", limits({}, {}, {}, {}), std::nullopt },
        // Nonsense numbers read as zero instead of wrapping around.
        LimitsCase { "negative_and_text", limits(-5, 1, QStringLiteral("100"), QStringLiteral("abc")),
            VPNStatisticsModel::create(VPNStatisticsEntryModel::create(100, 0, 0), std::nullopt) }),
    [](const auto& info) { return std::string(info.param.name); });

// --- what is sent ----------------------------------------------------------------------------------

// The mock with the expected parameters answers with the account; anything else falls through to
// a mock that answers with an error naming the case.
void expectSent(
    const QUrl& url, const std::function<void(NetworkManagerQA::RequestMock&)>& conditions, const QVariantMap& reply)
{
    // returnJson hands back the mock itself, so the conditions are applied to the same one-shot
    // mock that carries the account reply.
    conditions(NetworkManagerQA::postOnce(url).returnJson(reply));
    // Registered after the one-shot mock. Its error message comes back as the invalid text, so a
    // mismatch shows "unexpected parameters" in the failure output.
    NetworkManagerQA::post(url).returnJson(
        { { QStringLiteral("errors"), QVariantList { entry("message", QStringLiteral("unexpected parameters")) } } });
}

TEST_F(QARequestTest, UsernameRegistrationSendsEmailAndReferralButLoginDoesNot)
{
    const AccountModel account
        = usernameAccount(QStringLiteral("walker"), QStringLiteral("w@x.test"), QStringLiteral("pw"));
    // The reply spells the username "Walker" and has no email; the stored account takes the
    // reply's spelling and keeps the email from the request.
    const QVariantMap reply { { QStringLiteral("username"), QStringLiteral("Walker") } };

    expectSent(
        accountUrl("/register"),
        [](auto& mock) {
            mock.withParam(QStringLiteral("username"), QStringLiteral("walker"))
                .withParam(QStringLiteral("password"), QStringLiteral("pw"))
                .withParam(QStringLiteral("emailaddress"), QStringLiteral("w@x.test"))
                .withParam(QStringLiteral("referral"), QStringLiteral("FRIEND"));
        },
        reply);
    RegistrationRequest registration(&network, settings.get(), account, nullptr);
    // On registration the referral code is sent, as the conditions above require.
    registration.setReferralCode(QStringLiteral("FRIEND"));
    AccountSpies registered(&registration);
    registration.execute();
    ASSERT_EQ(registered.wait(), Outcome::Valid) << registered.text().toStdString();
    const auto stored = settings->fetchAccountModel();
    ASSERT_TRUE(stored.has_value());
    const auto& signIn = std::get<AccountUsernameInteractiveModel>(online(*stored).getAccount());
    EXPECT_EQ(signIn.getUsername(), QStringLiteral("Walker"));
    EXPECT_EQ(signIn.getEmail(), QStringLiteral("w@x.test"));

    // New mocks for the login address; the leftover fallback for the registration address is not
    // reached.
    expectSent(
        accountUrl("/login"),
        [](auto& mock) {
            mock.withParam(QStringLiteral("username"), QStringLiteral("walker"))
                .withoutParam(QStringLiteral("emailaddress"))
                .withoutParam(QStringLiteral("referral"));
        },
        reply);
    LoginRequest login(&network, settings.get(), account, nullptr);
    // The same referral is set, but a login must send neither it nor the email address.
    login.setReferralCode(QStringLiteral("FRIEND"));
    AccountSpies loggedIn(&login);
    login.execute();
    EXPECT_EQ(loggedIn.wait(), Outcome::Valid) << loggedIn.text().toStdString();
}

TEST_F(QARequestTest, EmailSignInSendsReferralWhenSet)
{
    expectSent(
        accountUrl("/register"),
        [](auto& mock) {
            // Email registration also sends the referral next to the address.
            mock.withParam(QStringLiteral("emailaddress"), QStringLiteral("a@b.test"))
                .withParam(QStringLiteral("referral"), QStringLiteral("R1"));
        },
        withEmail({}, QStringLiteral("a@b.test")));
    RegistrationRequest request(
        &network, settings.get(), emailAccount(QStringLiteral("a@b.test"), QStringLiteral("pw")), nullptr);
    request.setReferralCode(QStringLiteral("R1"));
    AccountSpies spies(&request);
    request.execute();
    EXPECT_EQ(spies.wait(), Outcome::Valid) << spies.text().toStdString();
}

TEST_F(QARequestTest, TokenSignInsSendTheirTokenAndKeepTheirRecord)
{
    // Token accounts start with no subscription, OpenVPN or IKEv2 data.
    const auto apple
        = *AccountModel::create(*AccountOnlineModel::create(*AccountAppleInteractiveModel::create(QStringLiteral("id"),
                                                                QStringLiteral("name"), QStringLiteral("apple-token")),
            std::nullopt, std::nullopt, std::nullopt));
    const auto google = *AccountModel::create(
        *AccountOnlineModel::create(*AccountGoogleInteractiveModel::create(QStringLiteral("name"),
                                        QStringLiteral("google-token"), QStringLiteral("refresh")),
            std::nullopt, std::nullopt, std::nullopt));
    // Each account is paired with the parameter name its token must be sent under.
    const std::pair<AccountModel, const char*> cases[] = { { apple, "apple_id_token" }, { google, "google_id_token" } };
    for (const auto& [account, key] : cases) {
        // Called at the start of each pass, before that pass's mocks are registered, as in the
        // other loops below.
        NetworkManagerQA::enable();
        // Picks the token stored in the account from the key's prefix.
        const QString token = QString::fromLatin1(key).startsWith(QLatin1String("apple"))
            ? QStringLiteral("apple-token")
            : QStringLiteral("google-token");
        expectSent(
            accountUrl("/login"),
            [key = key, token](auto& mock) {
                mock.withParam(QString::fromLatin1(key), token).withoutParam(QStringLiteral("password"));
            },
            QVariantMap { { QStringLiteral("subscription"), QVariantMap() } });
        LoginRequest request(&network, settings.get(), account, nullptr);
        AccountSpies spies(&request);
        request.execute();
        ASSERT_EQ(spies.wait(), Outcome::Valid) << key << " " << spies.text().toStdString();
        const auto stored = settings->fetchAccountModel();
        ASSERT_TRUE(stored.has_value());
        // The stored sign-in record equals the one sent, token included, while the subscription
        // comes from the reply.
        EXPECT_EQ(online(*stored).getAccount(), online(account).getAccount()) << key;
        EXPECT_TRUE(online(*stored).getSubscription().has_value()) << key;
    }
}

TEST_F(QARequestTest, OfflineAccountsAreStoredWithoutNetworkOnALaterTurn)
{
    // A free account and a basic login account, which need no exchange.
    const AccountModel accounts[] = {
        *AccountModel::create(*AccountFreeModel::create()),
        *AccountModel::create(*AccountLoginBasicModel::create(QStringLiteral("login"), QStringLiteral("pw"))),
    };
    for (const AccountModel& account : accounts) {
        // No mock is registered: any network call would throw.
        LoginRequest request(&network, settings.get(), account, nullptr);
        AccountSpies spies(&request);
        request.execute();
        // Checked right after execute(): the outcome is not emitted synchronously even without a
        // network exchange.
        EXPECT_EQ(spies.valid.count(), 0);
        EXPECT_EQ(spies.wait(), Outcome::Valid);
        // The account is stored exactly as given.
        EXPECT_EQ(settings->fetchAccountModel(), account);
    }
}

TEST_F(QARequestTest, ExchangeFailuresAreNetworkErrorsAndStoreNothing)
{
    // A 404, a body that is not JSON, and JSON that is an array instead of an object.
    const std::function<void(NetworkManagerQA::RequestMock&)> failures[] = {
        [](auto& mock) { mock.returnNotFoundError(); },
        [](auto& mock) { mock.returnData("not json"); },
        [](auto& mock) { mock.returnData("[]"); },
    };
    for (const auto& failure : failures) {
        NetworkManagerQA::enable();
        // Not one-shot; each pass registers it anew after enable().
        failure(NetworkManagerQA::post(accountUrl("/login")));
        LoginRequest request(&network, settings.get(), emailAccount(storedEmail, storedPassword), nullptr);
        AccountSpies spies(&request);
        request.execute();
        ASSERT_EQ(spies.wait(), Outcome::NetworkError);
        // The transport's own text is not passed on.
        EXPECT_EQ(spies.text(), QStringLiteral("Cannot validate the account"));
        EXPECT_FALSE(settings->fetchAccountModel().has_value());
    }
}

// --- reply times ------------------------------------------------------------------------------

class ReplyTimeZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Each parameter is one zone, and tzset() makes the C runtime read it.
        qputenv("TZ", GetParam());
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", "UTC");
        tzset();
    }
};

TEST_P(ReplyTimeZoneTest, ReplyTimesAreUtcWhateverTheLocalZone)
{
    // "2030-01-02 03:04:05" as UTC is 1893553445 in every zone. The next time is 1901154600,
    // 2030-03-31 02:30:00 UTC; a local reading in Europe/Berlin would fall into the skipped hour.
    EXPECT_EQ(ReplyDateTime::parse(QStringLiteral("2030-01-02 03:04:05")), timePointFromSeconds(1893553445));
    // A time that does not exist in Central European local time (the spring-forward gap).
    EXPECT_EQ(ReplyDateTime::parse(QStringLiteral("2030-03-31 02:30:00")), timePointFromSeconds(1901154600));
    // Rejected: empty text, a date alone, a 'T' separator, missing seconds, month 13, a trailing Z
    // and day-first order.
    for (const char* bad : { "", "2030-01-02", "2030-01-02T03:04:05", "2030-01-02 03:04", "2030-13-02 03:04:05",
             "2030-01-02 03:04:05Z", "02.01.2030 03:04:05" }) {
        EXPECT_FALSE(ReplyDateTime::parse(QString::fromLatin1(bad)).has_value()) << bad;
    }
    // A number is refused even though it equals the seconds expected above.
    EXPECT_FALSE(ReplyDateTime::parse(QVariant(1893553445)).has_value());
}

// Asia/Kolkata and Pacific/Chatham have offsets that are not whole hours, while Europe/Berlin and
// America/New_York change for daylight saving.
INSTANTIATE_TEST_SUITE_P(Zones, ReplyTimeZoneTest,
    ::testing::Values("UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Pacific/Chatham"));

// --- password recovery ------------------------------------------------------------------------

TEST_F(QARequestTest, PasswordRecovery)
{
    // recovered selects which signal must fire once, and text is that signal's first argument.
    struct Case {
        const char* name;
        std::function<void(NetworkManagerQA::RequestMock&)> answer;
        bool recovered;
        QString text;
    };
    // Unlike the account requests, a transport failure passes its own text, "HTTP Status: 404",
    // through failed.
    const Case cases[] = {
        { "confirmed",
            [](auto& m) {
                m.returnJson({ { QStringLiteral("message"), QStringLiteral("Mail sent") } });
            },
            true, QStringLiteral("Mail sent") },
        { "confirmed_without_text", [](auto& m) { m.returnJson({}); }, true, QString() },
        { "refused",
            [](auto& m) {
                m.returnJson(
                    { { QStringLiteral("errors"), QVariantList { entry("message", QStringLiteral("Bad address")) } } });
            },
            false, QStringLiteral("Bad address") },
        { "transport", [](auto& m) { m.returnNotFoundError(); }, false, QStringLiteral("HTTP Status: 404") },
    };
    for (const Case& c : cases) {
        NetworkManagerQA::enable();
        // Each mock answers only a recovery request carrying this address.
        c.answer(NetworkManagerQA::post(accountUrl("/recover"))
                     .withParam(QStringLiteral("emailaddress"), QStringLiteral("a@b.test")));
        PasswordRecoveryRequest request(&network, settings.get(), QStringLiteral("a@b.test"), nullptr);
        QSignalSpy recovered(&request, &PasswordRecoveryRequest::passwordRecovered);
        QSignalSpy failed(&request, &BaseRequest::failed);
        // completed must never fire here: recovery reports through passwordRecovered or failed.
        QSignalSpy completed(&request, &BaseRequest::completed);
        request.execute();
        ASSERT_TRUE(SignalWait::any({ &recovered, &failed })) << c.name;
        // Lets a second queued signal arrive before the counts are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(completed.count(), 0) << c.name;
        EXPECT_EQ(recovered.count(), c.recovered ? 1 : 0) << c.name;
        EXPECT_EQ(failed.count(), c.recovered ? 0 : 1) << c.name;
        // QList::value returns a default value when the spy holds nothing, so a missing signal
        // fails the comparison instead of reading out of range.
        const QString text = c.recovered ? recovered.value(0).value(0).toString() : failed.value(0).value(0).toString();
        EXPECT_EQ(text, c.text) << c.name;
    }
}

} // namespace
