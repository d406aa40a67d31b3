/*
 * Tests configuration records: tags, OpenVPN and IKEv2 protocol parts, whole configurations, and
 * the list of configurations an account may use. The map helpers start from one valid base
 * configuration and apply per-case overrides, so each deserialize case changes only the field
 * under test. A stored configuration carries exactly one protocol key, and deserialize prefers
 * OpenVPN when both parts are readable. AvailableConfigurationsListModel::create filters by
 * account kind, subscription state and allowed protocols. Where nothing is left, it gives no list
 * at all rather than an empty one.
 */
#include "RecordTestHelpers.h"

#include "SampleRecords.h"
#include "models/AvailableConfigurationsListModel.h"
#include "models/ConfigurationModel.h"

#include <gtest/gtest.h>

namespace {

// A readable OpenVPN part. Passing an empty configuration makes it unreadable, which the
// deserialize cases rely on.
QVariantMap openvpnPart(const QString& configuration = QStringLiteral("client\n"))
{
    return { { "configuration", configuration }, { "flags", 3 } };
}

// A readable IKEv2 part. An empty address makes it unreadable.
QVariantMap ikev2Part(const QString& address = QStringLiteral("ike.example.org"))
{
    return { { "address", address }, { "flags", 2 } };
}

// insert replaces a base key. An invalid QVariant override therefore keeps the key but removes its
// value, which is how the "missing uid" case works.
QVariantMap configurationMap(const QVariantMap& overrides)
{
    QVariantMap map { { "uid", "de-1" }, { "name", "Frankfurt" }, { "country", "de" }, { "flags", 2 },
        { "tags", QVariantList() } };
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}

// Gives an empty list both when there is no list and when a list is empty, so callers check
// has_value separately.
QStringList uids(const std::optional<AvailableConfigurationsListModel>& list)
{
    QStringList result;
    if (list) {
        for (const ConfigurationModel& configuration : list->getConfigurations()) {
            result.append(configuration.getUid());
        }
    }
    return result;
}

} // namespace

TEST(ConfigurationModelsTest, TagCreate)
{
    struct Case {
        QString name;
        QString color;
        bool valid;
    };
    // In these cases, a colour is accepted as # with six or three hex digits, or as a name like
    // red. It is refused when empty, an unknown word, bare hex, or when it contains non-hex
    // digits.
    const Case cases[] = {
        { "Fast", "#00ff00", true },
        { "Fast", "red", true },
        { "Fast", "#0f0", true },
        { "Fast", "", false },
        { "Fast", "fast", false },
        { "Fast", "00ff00", false },
        { "Fast", "#00gg00", false },
        { "", "red", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.name + QLatin1Char('/') + c.color));
        const auto map = storedForm(ConfigurationTagModel::create(c.name, c.color));
        ASSERT_EQ(map.has_value(), c.valid);
        if (map) {
            // The stored map holds exactly the name and colour as given.
            EXPECT_EQ(*map, QVariantMap({ { "name", c.name }, { "color", c.color } }));
        }
    }
}

TEST(ConfigurationModelsTest, OpenVPNPartCreate)
{
    // An empty configuration text is refused, even with a CA certificate present.
    EXPECT_FALSE(ConfigurationOpenVPNModel::create("", text("ca"), absent, absent, absent, absent, {}));

    // The client certificate and the username are present but empty, so both are stored as absent.
    // Only the configuration, CA, password and flags reach the map.
    const auto record = ConfigurationOpenVPNModel::create("client\n", text("CA"), text(""), absent, text(""),
        text("pw"), ConfigurationOpenVPNFlag::IncludeAccountUsername);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getCaCertificate(), text("CA"));
    EXPECT_FALSE(record->getClientCertificate()) << "present but empty is stored as absent";
    EXPECT_FALSE(record->getUsername());
    const auto map = storedForm(record);
    ASSERT_TRUE(map);
    // IncludeAccountUsername is stored here as the unsigned value 4.
    EXPECT_EQ(*map,
        QVariantMap(
            { { "configuration", "client\n" }, { "ca_certificate", "CA" }, { "password", "pw" }, { "flags", 4u } }));
}

TEST(ConfigurationModelsTest, IKEv2PartCreate)
{
    EXPECT_FALSE(ConfigurationIKEv2Model::create("", text("cert"), absent, absent, {}));
    // The two include flags together are stored as 3u. The empty certificate text leaves no key.
    const auto record = ConfigurationIKEv2Model::create("ike.example.org", text(""), text("u"), absent,
        ConfigurationIKEv2Flag::IncludeAccountUsername | ConfigurationIKEv2Flag::IncludeAccountPassword);
    const auto map = storedForm(record);
    ASSERT_TRUE(map);
    EXPECT_EQ(*map, QVariantMap({ { "address", "ike.example.org" }, { "username", "u" }, { "flags", 3u } }));
}

TEST(ConfigurationModelsTest, ConfigurationCreate)
{
    // A minimal valid OpenVPN part. It is dereferenced because a refused create would have no
    // value.
    const auto openvpn = *ConfigurationOpenVPNModel::create("client\n", absent, absent, absent, absent, absent, {});
    struct Case {
        const char* name;
        QString uid, title, country;
        bool valid;
    };
    // The uid, name and country are each required on their own.
    const Case cases[] = {
        { "complete", "de-1", "Frankfurt", "de", true },
        { "no uid", "", "Frankfurt", "de", false },
        { "no name", "de-1", "", "de", false },
        { "no country", "de-1", "Frankfurt", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfigurationModel::create(c.uid, c.title, c.country, ConfigurationFlag::ShowMember, {}, openvpn)
                      .has_value(),
            c.valid);
    }
}

TEST(ConfigurationModelsTest, ConfigurationStorageFormHasOneProtocolKey)
{
    for (const ConfigurationModel& configuration : SampleRecords::configurations()) {
        SCOPED_TRACE(qPrintable(configuration.getUid()));
        const auto map = storedForm(std::optional<ConfigurationModel>(configuration));
        ASSERT_TRUE(map);
        // Exactly one of the two protocol keys is present, and it matches the part the record
        // holds.
        EXPECT_NE(map->contains("openvpn"), map->contains("ikev2"));
        EXPECT_EQ(map->contains("openvpn"), configuration.getOpenVPN() != nullptr);
        // Flags are stored as the flag set's unsigned integer value.
        EXPECT_EQ(map->value("flags").toUInt(), static_cast<uint>(configuration.getFlags()));
        EXPECT_EQ(map->value("tags").toList().size(), static_cast<int>(configuration.getTags().size()));
    }
}

TEST(ConfigurationModelsTest, ConfigurationDeserialize)
{
    struct Case {
        const char* name;
        QVariantMap overrides;
        int protocol; // 0 OpenVPN, 1 IKEv2, -1 no record
    };
    // When both parts are present, OpenVPN is chosen if it is readable. An unreadable OpenVPN part
    // falls through to IKEv2, and the record is refused only when neither can be read.
    const Case cases[] = {
        { "OpenVPN", { { "openvpn", openvpnPart() } }, 0 },
        { "IKEv2", { { "ikev2", ikev2Part() } }, 1 },
        { "both valid: OpenVPN wins", { { "openvpn", openvpnPart() }, { "ikev2", ikev2Part() } }, 0 },
        { "both, OpenVPN invalid: IKEv2", { { "openvpn", openvpnPart("") }, { "ikev2", ikev2Part() } }, 1 },
        { "both invalid", { { "openvpn", openvpnPart("") }, { "ikev2", ikev2Part("") } }, -1 },
        { "no protocol", {}, -1 },
        { "empty country", { { "country", "" }, { "openvpn", openvpnPart() } }, -1 },
        { "missing uid", { { "uid", QVariant() }, { "openvpn", openvpnPart() } }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = ConfigurationModel::deserialize(configurationMap(c.overrides));
        ASSERT_EQ(record.has_value(), c.protocol >= 0);
        if (record) {
            EXPECT_EQ(static_cast<int>(record->getProtocol().index()), c.protocol);
            // The base map's flags value of 2 reads back as ShowMember in every accepted case.
            EXPECT_EQ(record->getFlags(), ConfigurationFlags(ConfigurationFlag::ShowMember));
        }
    }
}

TEST(ConfigurationModelsTest, InvalidTagIsDroppedAndTheConfigurationKept)
{
    // Of the four tags, the second has an unreadable colour and the third an empty name.
    const QVariantList tags {
        QVariantMap { { "name", "Fast" }, { "color", "#00ff00" } },
        QVariantMap { { "name", "Broken" }, { "color", "no colour" } },
        QVariantMap { { "name", "" }, { "color", "red" } },
        QVariantMap { { "name", "Streaming" }, { "color", "blue" } },
    };
    const auto record
        = ConfigurationModel::deserialize(configurationMap({ { "tags", tags }, { "openvpn", openvpnPart() } }));
    ASSERT_TRUE(record);
    // Invalid tags are dropped, the rest keep their order, and the configuration itself still
    // loads.
    ASSERT_EQ(record->getTags().size(), 2u);
    EXPECT_EQ(record->getTags()[0].getName(), "Fast");
    EXPECT_EQ(record->getTags()[1].getName(), "Streaming");
}

TEST(ConfigurationModelsTest, EqualityComparesEveryField)
{
    const ConfigurationModel base = SampleRecords::openVPNConfiguration("a");
    EXPECT_EQ(base, SampleRecords::openVPNConfiguration("a"));
    EXPECT_NE(base, SampleRecords::openVPNConfiguration("b"));
    EXPECT_NE(base, SampleRecords::openVPNConfiguration("a", ConfigurationFlag::ShowSubscriber));
    EXPECT_NE(base, SampleRecords::ikev2Configuration("a"));
    // Same uid, name, country, flags and protocol but no tags: unequal, so tags take part in
    // equality.
    const auto withoutTags = ConfigurationModel::create(
        base.getUid(), base.getName(), base.getCountry(), base.getFlags(), {}, base.getProtocol());
    EXPECT_NE(base, *withoutTags);
}

TEST(ConfigurationModelsTest, AvailabilityByAccountKind)
{
    using F = ConfigurationFlag;
    const std::vector<ConfigurationModel> all {
        SampleRecords::openVPNConfiguration("member", F::ShowMember),
        SampleRecords::openVPNConfiguration("subscriber", F::ShowSubscriber),
        SampleRecords::openVPNConfiguration("both", F::ShowMember | F::ShowSubscriber),
        SampleRecords::openVPNConfiguration("hidden", F::Subscription),
        SampleRecords::ikev2Configuration("ike-member", F::ShowMember),
    };
    // Valid because of its name, but it says there is no subscription. It filters the same way as
    // having no subscription record.
    const auto noSubscriptionRecord
        = AccountSubscriptionModel::create(false, text("Basic"), std::nullopt, absent, absent);
    struct Case {
        const char* name;
        AccountModel account;
        QStringList expected;
    };
    // Free and basic login accounts get every OpenVPN entry, even the one without any Show flag.
    // Online accounts without an active subscription get ShowMember entries, and those with an
    // active one get ShowSubscriber entries. "ike-member" never appears, because IKEv2 is not
    // allowed here.
    const Case cases[] = {
        { "free account sees everything", SampleRecords::freeAccount(), { "member", "subscriber", "both", "hidden" } },
        { "basic login sees everything", SampleRecords::loginAccount(), { "member", "subscriber", "both", "hidden" } },
        { "online without subscription record", SampleRecords::onlineAccount(), { "member", "both" } },
        { "online with a record saying no subscription", SampleRecords::onlineAccount(noSubscriptionRecord),
            { "member", "both" } },
        { "online with an expired subscription", SampleRecords::onlineAccount(SampleRecords::expiredSubscription()),
            { "member", "both" } },
        { "online with an active subscription", SampleRecords::onlineAccount(SampleRecords::activeSubscription()),
            { "subscriber", "both" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = AvailableConfigurationsListModel::create(c.account, all, true, false);
        EXPECT_EQ(uids(list), c.expected);
        if (list) {
            // The list keeps the account and the protocol switches it was built with.
            EXPECT_EQ(list->getAccount(), c.account);
            EXPECT_TRUE(list->getOpenVPNAllowed());
            EXPECT_FALSE(list->getIKEv2Allowed());
        }
    }
}

TEST(ConfigurationModelsTest, AvailableListProtocolsAndEmptyResults)
{
    const auto account = SampleRecords::freeAccount();
    const auto all = SampleRecords::configurations(); // de-1, de-2 OpenVPN; nl-1 IKEv2
    struct Case {
        const char* name;
        std::optional<AccountModel> account;
        std::optional<std::vector<ConfigurationModel>> configurations;
        bool openvpn, ikev2;
        QStringList expected; // empty: no list at all
    };
    // The last cases end with no list for different reasons: a missing account or configuration
    // list, no allowed protocol, or a filter that removes every entry.
    const Case cases[] = {
        { "OpenVPN only", account, all, true, false, { "de-1", "de-2" } },
        { "IKEv2 only", account, all, false, true, { "nl-1" } },
        { "both protocols", account, all, true, true, { "de-1", "de-2", "nl-1" } },
        { "no protocol", account, all, false, false, {} },
        { "no account", std::nullopt, all, true, true, {} },
        { "no configurations", account, std::nullopt, true, true, {} },
        { "empty configuration list", account, std::vector<ConfigurationModel>(), true, true, {} },
        { "nothing available", SampleRecords::onlineAccount(),
            std::vector<ConfigurationModel> {
                SampleRecords::openVPNConfiguration("s", ConfigurationFlag::ShowSubscriber) },
            true, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = AvailableConfigurationsListModel::create(c.account, c.configurations, c.openvpn, c.ikev2);
        EXPECT_EQ(list.has_value(), !c.expected.isEmpty()) << "an empty result, never an empty list";
        EXPECT_EQ(uids(list), c.expected);
    }
}

TEST(ConfigurationModelsTest, FirstAndFind)
{
    const auto list = AvailableConfigurationsListModel::create(
        SampleRecords::freeAccount(), SampleRecords::configurations(), true, true);
    ASSERT_TRUE(list);
    // first is the first entry in list order, here de-1.
    ASSERT_TRUE(list->first());
    EXPECT_EQ(list->first()->getUid(), "de-1");
    ASSERT_TRUE(list->find("nl-1"));
    EXPECT_EQ(*list->find("nl-1"), SampleRecords::configurations()[2]);
    // find needs the exact uid: it ignores other letter case, prefixes and the empty text.
    EXPECT_FALSE(list->find("DE-1")) << "letter case counts";
    EXPECT_FALSE(list->find("de"));
    EXPECT_FALSE(list->find(""));
}
