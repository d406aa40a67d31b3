/*
 * Tests the account records: their create functions, the storage maps that storedForm returns for
 * them, and deserialize on hand-built maps. Create functions refuse some inputs by returning no
 * record, and optional texts that are present but empty are dropped instead of stored. Deserialize
 * picks the sign-in or account kind from an exact type text, and leaves out optional parts it
 * cannot read instead of failing the whole record. Subscription tests compare expiration with the
 * wall clock, so they either wait for the clock or retry instead of fixing a time. SampleRecords
 * supplies the ready-made accounts used for the equality and storage checks.
 */
#include "RecordTestHelpers.h"

#include "SampleRecords.h"
#include "models/AccountModel.h"

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Texts = QStringList;

// Records whose fields are all required texts: every field set gives a record whose storage form
// has exactly these keys; any one field empty gives none.
struct RequiredTextRecord {
    // Label for SCOPED_TRACE, so a failure names the record kind.
    const char* name;
    // Storage keys paired by index with sample: keys[i] must hold sample[i] in the map.
    QStringList keys;
    // One non-empty value per create argument, in argument order, so the full sample must give a
    // record.
    QStringList sample;
    // Wraps the kind's factory in storedForm, so a refused input comes back as nullopt.
    std::function<std::optional<QVariantMap>(const QStringList&)> create;
};

// Apple's entry, for example, passes "id-1", "Ann", "token" as the three create arguments and
// expects them under apple_id, apple_name and apple_id_token.
const std::vector<RequiredTextRecord> requiredTextRecords = {
    { "AccountLoginBasicModel", { "login", "password" }, { "basic@example.org", "pw" },
        [](const QStringList& a) { return storedForm(AccountLoginBasicModel::create(a[0], a[1])); } },
    { "AccountEmailInteractiveModel", { "email", "password" }, { "user@example.org", "pw" },
        [](const QStringList& a) { return storedForm(AccountEmailInteractiveModel::create(a[0], a[1])); } },
    { "AccountAppleInteractiveModel", { "apple_id", "apple_name", "apple_id_token" }, { "id-1", "Ann", "token" },
        [](const QStringList& a) { return storedForm(AccountAppleInteractiveModel::create(a[0], a[1], a[2])); } },
    { "AccountGoogleInteractiveModel", { "google_name", "google_id_token", "google_refresh_token" },
        { "Ann", "id-token", "refresh-token" },
        [](const QStringList& a) { return storedForm(AccountGoogleInteractiveModel::create(a[0], a[1], a[2])); } },
};

} // namespace

// First checks the full sample against the zipped keys. Then it blanks one field at a time, so a
// kind with three fields gets three extra create calls, and each of them must be refused.
TEST(AccountModelsTest, RequiredTextRecords)
{
    for (const RequiredTextRecord& record : requiredTextRecords) {
        SCOPED_TRACE(record.name);
        const auto map = record.create(record.sample);
        // ASSERT returns from the whole test, so one refused sample hides every record listed
        // after it.
        ASSERT_TRUE(map.has_value());
        QVariantMap expected;
        for (int i = 0; i < record.keys.size(); ++i) {
            expected.insert(record.keys[i], record.sample[i]);
        }
        EXPECT_EQ(*map, expected);
        for (int i = 0; i < record.sample.size(); ++i) {
            QStringList withEmpty = record.sample;
            // Clearing gives an empty text rather than a missing argument, and that empty text is
            // what each required field must reject.
            withEmpty[i].clear();
            EXPECT_FALSE(record.create(withEmpty).has_value()) << "field " << i << " empty";
        }
    }
}

// The map check above goes through storage keys; here the getters are checked directly against the
// position of each create argument.
TEST(AccountModelsTest, AppleAndGoogleKeepTheirFieldOrder)
{
    const auto apple = AccountAppleInteractiveModel::create("id", "name", "token");
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->getId(), "id");
    EXPECT_EQ(apple->getName(), "name");
    EXPECT_EQ(apple->getIdToken(), "token");
    const auto google = AccountGoogleInteractiveModel::create("name", "token", "refresh");
    ASSERT_TRUE(google);
    EXPECT_EQ(google->getName(), "name");
    EXPECT_EQ(google->getIdToken(), "token");
    EXPECT_EQ(google->getRefreshToken(), "refresh");
}

TEST(AccountModelsTest, UsernameInteractiveCreate)
{
    struct Case {
        const char* name;
        QString username;
        std::optional<QString> email;
        QString password;
        bool valid;
        std::optional<QString> storedEmail;
    };
    // The third case shows an e-mail that is present but empty ending up absent: the record is
    // valid, but it keeps no e-mail.
    const Case cases[] = {
        { "with e-mail", "ann", text("ann@example.org"), "pw", true, text("ann@example.org") },
        { "without e-mail", "ann", absent, "pw", true, absent },
        { "present but empty e-mail is dropped", "ann", text(""), "pw", true, absent },
        { "empty user name", "", text("ann@example.org"), "pw", false, absent },
        { "empty password", "ann", text("ann@example.org"), "", false, absent },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = AccountUsernameInteractiveModel::create(c.username, c.email, c.password);
        ASSERT_EQ(record.has_value(), c.valid);
        if (!record) {
            continue;
        }
        // storedEmail is what the record keeps, not what was passed in.
        EXPECT_EQ(record->getEmail(), c.storedEmail);
        const auto map = storedForm(record);
        ASSERT_TRUE(map);
        // The key exists exactly when the record kept an e-mail, so a dropped empty e-mail leaves
        // no key at all.
        EXPECT_EQ(map->contains("email"), c.storedEmail.has_value());
        EXPECT_EQ(map->value("username").toString(), c.username);
        EXPECT_EQ(map->value("password").toString(), c.password);
    }
}

TEST(AccountModelsTest, SubscriptionCreate)
{
    // One hour on either side of now keeps these dates clear of the expiration boundary while the
    // cases run.
    const TimePoint past = currentTimePoint() - std::chrono::hours(1);
    const TimePoint future = currentTimePoint() + std::chrono::hours(1);
    struct Case {
        const char* name;
        bool hasSubscription;
        std::optional<QString> subscriptionName;
        std::optional<TimePoint> expiration;
        std::optional<QString> subscriptionUrl;
        std::optional<QString> accountUrl;
        bool valid;
        bool inactive;
    };
    // Only an input with nothing usable is refused: no subscription flag, and no name, date or
    // account URL once empty texts are dropped. In these cases any one of those is enough on its
    // own. Inactive is false only for the flag together with a future date.
    const Case cases[] = {
        { "nothing usable", false, absent, std::nullopt, text(""), absent, false, true },
        { "only empty texts", false, text(""), std::nullopt, text(""), text(""), false, true },
        { "subscription without anything else", true, absent, std::nullopt, absent, absent, true, true },
        { "no subscription but a name", false, text("Basic"), std::nullopt, absent, absent, true, true },
        { "no subscription but an account URL", false, absent, std::nullopt, absent, text("https://a"), true, true },
        { "no subscription but a date", false, absent, future, absent, absent, true, true },
        { "subscription expired", true, text("Premium"), past, absent, absent, true, true },
        { "subscription running", true, text("Premium"), future, absent, absent, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = AccountSubscriptionModel::create(
            c.hasSubscription, c.subscriptionName, c.expiration, c.subscriptionUrl, c.accountUrl);
        ASSERT_EQ(record.has_value(), c.valid);
        if (record) {
            EXPECT_EQ(record->isInactive(), c.inactive);
            // Every accepted record must also produce a storage form.
            EXPECT_TRUE(storedForm(record));
        }
    }
}

TEST(AccountModelsTest, SubscriptionDropsEmptyTextsAndStoresLocalTimeWithoutZone)
{
    // ctest runs every test with TZ=UTC, so local time is UTC here.
    const auto record
        = AccountSubscriptionModel::create(true, text(""), SampleRecords::fixedTime(), text("https://s"), text(""));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->getSubscriptionName());
    EXPECT_FALSE(record->getAccountUrl());
    const auto map = storedForm(record);
    ASSERT_TRUE(map);
    // The empty name and the empty account URL leave no keys. QVariantMap lists the three keys
    // that remain in sorted order.
    EXPECT_EQ(map->keys(), QStringList({ "expiration_date", "has_subscription", "subscription_url" }));
    // The date is written with milliseconds and no zone suffix.
    EXPECT_EQ(map->value("expiration_date").toString(), "2025-03-01T12:00:00.000");
    // has_subscription is stored as a boolean, not as text.
    EXPECT_EQ(map->value("has_subscription"), QVariant(true));
}

// A date that cannot be read costs only that field; the name survives.
TEST(AccountModelsTest, SubscriptionWithUnreadableDateLosesOnlyTheDate)
{
    const QVariantMap stored { { "has_subscription", true }, { "expiration_date", "soon" },
        { "subscription_name", "Premium" } };
    const auto record = AccountSubscriptionModel::deserialize(stored);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->getExpirationDate());
    EXPECT_EQ(record->getSubscriptionName(), text("Premium"));
    // Without a date, a record counts as inactive even though the flag is set.
    EXPECT_TRUE(record->isInactive());
}

TEST(AccountModelsTest, SubscriptionOneSecondAheadIsActiveAndLaterInactive)
{
    // One second ahead is close enough that the wait below stays short.
    const TimePoint expiration = currentTimePoint() + std::chrono::seconds(1);
    const auto record = AccountSubscriptionModel::create(true, absent, expiration, absent, absent);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isInactive());
    // The stored form is taken while the record is still active, and it is reloaded after
    // expiration.
    const QVariant stored = record->serialize();

    // Wait for the wall clock to pass the expiration: the record's state is fixed at construction,
    // so only a record built afterwards sees it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentTimePoint() > expiration; }, 5000));
    EXPECT_FALSE(record->isInactive());
    // Deserializing builds a new record, so it judges the same expiration against the clock as it
    // is now.
    const auto reloaded = AccountSubscriptionModel::deserialize(stored);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->isInactive());
    EXPECT_EQ(*reloaded, *record) << "inactive is derived and not compared";
}

// The boundary itself: a date in the current second is still active, the second before is not.
// Both records are made within one second of the wall clock, checked before and after, so the
// record saw that same second as "now".
TEST(AccountModelsTest, SubscriptionExpiringThisSecondIsActiveAndTheSecondBeforeIsNot)
{
    // Up to ten tries. A try counts only if the clock reads the same second before and after both
    // creates.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const TimePoint now = currentTimePoint();
        const auto current = AccountSubscriptionModel::create(true, absent, now, absent, absent);
        const auto previous
            = AccountSubscriptionModel::create(true, absent, now - std::chrono::seconds(1), absent, absent);
        if (currentTimePoint() != now) {
            continue; // the clock moved on in between: try again within one second
        }
        ASSERT_TRUE(current && previous);
        // The current second still counts as active, while the second before it already counts as
        // expired.
        EXPECT_FALSE(current->isInactive());
        EXPECT_TRUE(previous->isInactive());
        return;
    }
    FAIL() << "no attempt stayed within one second";
}

// Here every field is optional: empty texts are dropped, and there is no record when nothing
// remains.
TEST(AccountModelsTest, OptionalCredentialRecords)
{
    struct Case {
        const char* name;
        std::optional<QString> a, b, c, d;
        QStringList keys; // empty: no record
    };
    // The four arguments map to username, password, certificate and key, as the keys in the last
    // three cases show. For instance, c set to "CERT" gives only openvpn_certificate, because b's
    // empty text is dropped.
    const Case openvpnCases[] = {
        { "nothing", absent, absent, absent, absent, {} },
        { "only empty texts", text(""), text(""), text(""), text(""), {} },
        { "only a certificate", absent, text(""), text("CERT"), absent, { "openvpn_certificate" } },
        { "user name and password", text("u"), text("p"), absent, absent, { "openvpn_password", "openvpn_username" } },
        { "everything", text("u"), text("p"), text("c"), text("k"),
            { "openvpn_certificate", "openvpn_key", "openvpn_password", "openvpn_username" } },
    };
    for (const Case& c : openvpnCases) {
        SCOPED_TRACE(c.name);
        const auto map = storedForm(AccountOpenVPNModel::create(c.a, c.b, c.c, c.d));
        // A map exists exactly when some key is expected. Its keys are compared in QVariantMap's
        // sorted order.
        ASSERT_EQ(map.has_value(), !c.keys.isEmpty());
        if (map) {
            EXPECT_EQ(map->keys(), c.keys);
        }
    }
    // For IKEv2 only a and b are used, as username and password. An empty username next to a
    // password still gives a record.
    const Case ikev2Cases[] = {
        { "nothing", absent, absent, absent, absent, {} },
        { "empty texts", text(""), text(""), absent, absent, {} },
        { "only a password", text(""), text("p"), absent, absent, { "ikev2_password" } },
        { "both", text("u"), text("p"), absent, absent, { "ikev2_password", "ikev2_username" } },
    };
    for (const Case& c : ikev2Cases) {
        SCOPED_TRACE(c.name);
        const auto map = storedForm(AccountIKEv2Model::create(c.a, c.b));
        ASSERT_EQ(map.has_value(), !c.keys.isEmpty());
        if (map) {
            EXPECT_EQ(map->keys(), c.keys);
        }
    }
}

TEST(AccountModelsTest, OnlineAccountStorageForm)
{
    const auto signIn = AccountUsernameInteractiveModel::create("ann", absent, "pw");
    ASSERT_TRUE(signIn);
    // Without subscription, OpenVPN or IKEv2 parts, only account and type are stored. The type
    // text comes from the sign-in kind, here "username".
    const auto bare = AccountOnlineModel::create(*signIn, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(bare);
    const auto bareMap = storedForm(bare);
    ASSERT_TRUE(bareMap);
    EXPECT_EQ(bareMap->keys(), QStringList({ "account", "type" }));
    EXPECT_EQ(bareMap->value("type").toString(), "username");

    // Certificate-only OpenVPN credentials still give a part, which is stored under its own key.
    const auto certificateOnly = AccountOpenVPNModel::create(absent, absent, text("CERT"), absent);
    const auto full = AccountOnlineModel::create(
        *signIn, SampleRecords::activeSubscription(), certificateOnly, AccountIKEv2Model::create(text("u"), text("p")));
    const auto fullMap = storedForm(full);
    ASSERT_TRUE(fullMap);
    EXPECT_EQ(fullMap->keys(), QStringList({ "account", "ikev2", "openvpn", "subscription", "type" }));
    // The nested OpenVPN map holds only the certificate, because absent fields leave no keys.
    EXPECT_EQ(fullMap->value("openvpn").toMap(), QVariantMap({ { "openvpn_certificate", "CERT" } }));
    EXPECT_NE(*bare, *full);
}

TEST(AccountModelsTest, OnlineAccountSignInKinds)
{
    const QVariantMap email { { "email", "e@example.org" }, { "password", "pw" } };
    const QVariantMap username { { "username", "ann" }, { "password", "pw" } };
    const QVariantMap apple { { "apple_id", "id" }, { "apple_name", "Ann" }, { "apple_id_token", "t" } };
    const QVariantMap google { { "google_name", "Ann" }, { "google_id_token", "t" }, { "google_refresh_token", "r" } };
    struct Case {
        const char* type;
        QVariantMap account;
        int expectedIndex; // -1: no record
    };
    // The type text must match exactly and in lower case. Its position in the list gives the
    // variant index: email 0, username 1, apple 2, google 3. The last case shows there is no
    // fallback: "email" with username fields is refused, not read as a username.
    const Case cases[] = {
        { "email", email, 0 }, { "username", username, 1 }, { "apple", apple, 2 }, { "google", google, 3 },
        { "Email", email, -1 }, { "", email, -1 }, { "phone", email, -1 },
        { "email", username, -1 }, // the kind's own fields are missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto record
            = AccountOnlineModel::deserialize(QVariantMap { { "type", c.type }, { "account", c.account } });
        ASSERT_EQ(record.has_value(), c.expectedIndex >= 0);
        if (record) {
            // The variant index shows which sign-in kind was built.
            EXPECT_EQ(static_cast<int>(record->getAccount().index()), c.expectedIndex);
            EXPECT_TRUE(storedForm(record));
        }
    }
}

TEST(AccountModelsTest, OnlineAccountLeavesOutUnreadableParts)
{
    // Each optional part is unreadable in a different way. The subscription has only a false flag,
    // which is the "nothing usable" case. OpenVPN has only an empty username. IKEv2 is not a map
    // at all.
    const QVariantMap stored {
        { "type", "email" },
        { "account", QVariantMap { { "email", "e@example.org" }, { "password", "pw" } } },
        { "subscription", QVariantMap { { "has_subscription", false } } },
        { "openvpn", QVariantMap { { "openvpn_username", "" } } },
        { "ikev2", "not a map" },
    };
    const auto record = AccountOnlineModel::deserialize(stored);
    // The account still loads, because its required sign-in part is valid.
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->getSubscription());
    EXPECT_FALSE(record->getOpenVPN());
    EXPECT_FALSE(record->getIKEv2());
}

TEST(AccountModelsTest, AccountKinds)
{
    const QVariant free = QVariantMap {};
    const QVariant login = QVariantMap { { "login", "l" }, { "password", "p" } };
    // The online account map is taken from a sample's own storage form, so it is known to be
    // readable.
    const QVariant online = SampleRecords::onlineAccount().serialize().toMap().value("account");
    struct Case {
        const char* name;
        QString type;
        QVariant account;
        int expectedIndex; // -1: no record
    };
    // Variant indices are free 0, login 1 and online 2. An empty map is enough for "free", but an
    // invalid QVariant is refused.
    const Case cases[] = {
        { "free", "free", free, 0 },
        { "login", "login", login, 1 },
        { "online", "online", online, 2 },
        { "letter case counts", "Free", free, -1 },
        { "upper case", "ONLINE", online, -1 },
        { "unknown kind", "guest", free, -1 },
        { "no kind", "", free, -1 },
        { "free needs a map", "free", QVariant(), -1 },
        { "invalid login", "login", QVariantMap { { "login", "l" } }, -1 },
        { "invalid online", "online", QVariantMap { { "type", "email" } }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record
            = AccountModel::deserialize(QVariantMap { { "account_type", c.type }, { "account", c.account } });
        ASSERT_EQ(record.has_value(), c.expectedIndex >= 0);
        if (record) {
            EXPECT_EQ(static_cast<int>(record->getAccount().index()), c.expectedIndex);
            const auto map = storedForm(record);
            ASSERT_TRUE(map);
            // The account_type is written back as the same text it was read from.
            EXPECT_EQ(map->value("account_type").toString(), c.type);
        }
    }
}

TEST(AccountModelsTest, Equality)
{
    EXPECT_EQ(SampleRecords::freeAccount(), SampleRecords::freeAccount());
    EXPECT_EQ(SampleRecords::loginAccount(), SampleRecords::loginAccount());
    EXPECT_NE(SampleRecords::loginAccount("a"), SampleRecords::loginAccount("b"));
    EXPECT_NE(SampleRecords::freeAccount(), SampleRecords::loginAccount());
    EXPECT_EQ(SampleRecords::onlineAccount(), SampleRecords::onlineAccount());
    // Accounts that differ only in their subscription part compare unequal.
    EXPECT_NE(SampleRecords::onlineAccount(), SampleRecords::onlineAccount(SampleRecords::expiredSubscription()));

    // Same sign-in values under different kinds are different accounts.
    const auto email = AccountEmailInteractiveModel::create("ann", "pw");
    const auto username = AccountUsernameInteractiveModel::create("ann", absent, "pw");
    const auto viaEmail = AccountOnlineModel::create(*email, std::nullopt, std::nullopt, std::nullopt);
    const auto viaUsername = AccountOnlineModel::create(*username, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_NE(*viaEmail, *viaUsername);

    // A present e-mail differs from an absent one.
    EXPECT_NE(*AccountUsernameInteractiveModel::create("ann", text("a@b"), "pw"), *username);
}

TEST(AccountModelsTest, FullAccountsRoundTrip)
{
    for (const AccountModel& account : { SampleRecords::freeAccount(), SampleRecords::loginAccount(),
             SampleRecords::onlineAccount(), SampleRecords::onlineAccount(SampleRecords::activeSubscription()),
             SampleRecords::onlineAccount(SampleRecords::expiredSubscription()) }) {
        // Only checks that each sample account produces a storage form.
        EXPECT_TRUE(storedForm(std::optional<AccountModel>(account)));
    }
}
