// The application modules that work on stored records, against the real settings store in a
// temporary home.
#include "core/LoggerManager.h"
#include "core/SettingsManager.h"
#include "models/EventsListModel.h"
#include "modules/AccountModule.h"
#include "modules/BrowserLauncher.h"
#include "modules/ConfigurationsModule.h"
#include "modules/FeaturesModule.h"
#include "modules/NotificationsModule.h"
#include "modules/PlatformLinksModule.h"
#include "modules/ProviderModule.h"
#include "modules/SettingsModule.h"
#include "modules/VPNEventsModule.h"
#include "modules/VPNStatisticsModule.h"

#include "../client/InstalledCatalogue.h"
#include "SampleRecords.h"
#include "TemporarySettings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh temporary home and a SettingsManager built only after that home is
// checked. Modules under test take settings.get(), so the tests' own store calls on the manager
// are what drive the modules' getters and signals.
class ModulesStoreTest : public ::testing::Test {
protected:
    // An ASSERT that fails in SetUp ends SetUp right there, so no SettingsManager is created over
    // an unusable home and the test body is skipped.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The manager is built here rather than as a member initializer, so it exists only once
        // the home has passed the check above.
        settings = std::make_unique<SettingsManager>();
    }

    // Copies the sample OpenVPN configuration for this uid and changes only its tag list. Tag i is
    // named "tag<i>" with colour "#10203<i>", so a count of 2 gives tag0/#102030 and tag1/#102031.
    // Name, country, flags and protocol come from the sample unchanged.
    static ConfigurationModel withTags(const QString& uid, int count)
    {
        std::vector<ConfigurationTagModel> tags;
        for (int i = 0; i < count; ++i) {
            tags.push_back(
                *ConfigurationTagModel::create(QStringLiteral("tag%1").arg(i), QStringLiteral("#10203%1").arg(i)));
        }
        const ConfigurationModel base = SampleRecords::openVPNConfiguration(uid);
        return *ConfigurationModel::create(
            uid, base.getName(), base.getCountry(), base.getFlags(), tags, base.getProtocol());
    }

    // Copies the sample notification under a new uid and shown flag. Its third argument, the
    // retrieval time, is the sample's expiration plus the given offset. For example, seconds(61)
    // means it was fetched 61 s after it expired, and seconds(-10) means 10 s before.
    static NotificationModel notification(const QString& uid, bool shown, std::chrono::seconds retrievedAfterExpiry)
    {
        const NotificationModel sample = SampleRecords::notification(uid);
        return *NotificationModel::create(uid, shown, sample.getExpirationDate() + retrievedAfterExpiry,
            sample.getPublishedDate(), sample.getExpirationDate(), sample.getTitle(), sample.getMessage(),
            sample.getActions());
    }

    // Declared before settings, so it is built first and destroyed last. The manager is therefore
    // gone before the temporary home is torn down.
    TemporarySettings home;
    std::unique_ptr<SettingsManager> settings;
};

} // namespace

// --- statistics -----------------------------------------------------------------------------

namespace {

// One formatData row: a raw byte count and the exact text expected for it.
struct FormatCase {
    quint64 value;
    const char* expected;
};

// A time in one language: counts take the plural form of their language (Russian has three: 1 and
// 21 one, 2-4 and 22-24 few, 5-20 and 25 many).
struct TimeCase {
    // Passed straight to formatTime; the expectations show that leftover seconds below a minute
    // are dropped, so 59 gives "0 minutes".
    quint64 seconds;
    QLocale::Language language;
    const char* expected;
};

// GoogleTest finds this overload through argument-dependent lookup and uses it to name a failing
// row. For example, it prints "3660 s in English"; the expected text is left out of the name.
void PrintTo(const TimeCase& row, std::ostream* out)
{
    *out << row.seconds << " s in " << QLocale::languageToString(row.language).toStdString();
}

// Both fixtures hold no state; each TEST_P body reads its row through GetParam().
class FormatTimeTest : public ::testing::TestWithParam<TimeCase> { };
class FormatDataTest : public ::testing::TestWithParam<FormatCase> { };

// Worked example: minutes(21) = 1260 s.
constexpr quint64 minutes(quint64 count)
{
    return count * 60;
}
// Combined with minutes: hours(2) + minutes(5) = 7200 + 300 = 7500 s, which is expected to read "2
// hours 5 minutes".
constexpr quint64 hours(quint64 count)
{
    return count * 3600;
}

} // namespace

// formatTime is called while the catalogue for the row's language is in scope, and the expected
// text depends on that catalogue.
TEST_P(FormatTimeTest, HoursAndMinutesInTheirPluralForms)
{
    const InstalledCatalogue catalogue(GetParam().language, QStringLiteral("vpnclient"));
    // Asserting the load first keeps a missing catalogue from looking like a wrong plural form.
    ASSERT_TRUE(catalogue.isLoaded());
    EXPECT_EQ(VPNStatisticsModule::formatTime(GetParam().seconds), QString::fromUtf8(GetParam().expected));
}

// Each step divides by 1024 and shows two decimals. 1536 / 1024 = 1.50 kB. 1073741823 is one byte
// short of 1 GB, so it is 1023.999… MB and rounds to "1024.00 MB". 2^51 bytes stays in TB as
// "2048.00 TB", since TB is the largest unit.
TEST_P(FormatDataTest, PowersOf1024WithTwoDecimals)
{
    EXPECT_EQ(VPNStatisticsModule::formatData(GetParam().value), QString::fromUtf8(GetParam().expected));
}

// A zero part is left out once there are hours, so hours(2) reads "2 hours" and not "2 hours 0
// minutes". 3599 s is 59 full minutes, and hours(100) shows that hours are not split into days.
INSTANTIATE_TEST_SUITE_P(English, FormatTimeTest,
    ::testing::Values(TimeCase { 0, QLocale::English, "0 minutes" }, TimeCase { 59, QLocale::English, "0 minutes" },
        TimeCase { minutes(1), QLocale::English, "1 minute" }, TimeCase { minutes(2), QLocale::English, "2 minutes" },
        TimeCase { minutes(21), QLocale::English, "21 minutes" }, TimeCase { 3599, QLocale::English, "59 minutes" },
        TimeCase { hours(1), QLocale::English, "1 hour" },
        TimeCase { hours(1) + minutes(1), QLocale::English, "1 hour 1 minute" },
        TimeCase { hours(2) + minutes(5), QLocale::English, "2 hours 5 minutes" },
        TimeCase { hours(2), QLocale::English, "2 hours" }, TimeCase { hours(21), QLocale::English, "21 hours" },
        TimeCase { hours(100), QLocale::English, "100 hours" },
        // The default catalogue, for a language without its own, speaks English too.
        TimeCase { hours(1) + minutes(1), QLocale::Hebrew, "1 hour 1 minute" },
        TimeCase { hours(22) + minutes(25), QLocale::Hebrew, "22 hours 25 minutes" }));

// Rows cover every Russian plural form. 11, 12 and 111 take the "many" form even though they end
// in 1 or 2, while 21 and 22 follow their last digit.
INSTANTIATE_TEST_SUITE_P(Russian, FormatTimeTest,
    ::testing::Values(TimeCase { 0, QLocale::Russian, "0 минут" },
        TimeCase { minutes(1), QLocale::Russian, "1 минута" }, TimeCase { minutes(2), QLocale::Russian, "2 минуты" },
        TimeCase { minutes(4), QLocale::Russian, "4 минуты" }, TimeCase { minutes(5), QLocale::Russian, "5 минут" },
        TimeCase { minutes(11), QLocale::Russian, "11 минут" }, TimeCase { minutes(12), QLocale::Russian, "12 минут" },
        TimeCase { minutes(21), QLocale::Russian, "21 минута" },
        TimeCase { minutes(22), QLocale::Russian, "22 минуты" }, TimeCase { minutes(25), QLocale::Russian, "25 минут" },
        TimeCase { hours(1), QLocale::Russian, "1 час" }, TimeCase { hours(2), QLocale::Russian, "2 часа" },
        TimeCase { hours(5), QLocale::Russian, "5 часов" }, TimeCase { hours(11), QLocale::Russian, "11 часов" },
        TimeCase { hours(21), QLocale::Russian, "21 час" }, TimeCase { hours(22), QLocale::Russian, "22 часа" },
        TimeCase { hours(25), QLocale::Russian, "25 часов" }, TimeCase { hours(111), QLocale::Russian, "111 часов" },
        TimeCase { hours(2) + minutes(5), QLocale::Russian, "2 часа 5 минут" },
        TimeCase { hours(21) + minutes(1), QLocale::Russian, "21 час 1 минута" },
        TimeCase { hours(1) + minutes(22), QLocale::Russian, "1 час 22 минуты" }));

// Unit boundaries: 1023 stays in bytes, and 1024, 1048576, 1073741824 and 1099511627776 are the
// first values of kB, MB, GB and TB.
INSTANTIATE_TEST_SUITE_P(Cases, FormatDataTest,
    ::testing::Values(FormatCase { 0, "0.00 B" }, FormatCase { 1, "1.00 B" }, FormatCase { 1023, "1023.00 B" },
        FormatCase { 1024, "1.00 kB" }, FormatCase { 1536, "1.50 kB" }, FormatCase { 1048576, "1.00 MB" },
        FormatCase { 1572864, "1.50 MB" }, FormatCase { 1073741823, "1024.00 MB" },
        FormatCase { 1073741824, "1.00 GB" }, FormatCase { 1099511627776ULL, "1.00 TB" },
        FormatCase { 2251799813685248ULL, "2048.00 TB" }));

// With no stored record, both limits read as disabled with empty text. The stored entries show how
// the text is built: (second + third) / first. For time, 3000 + 600 = 3600 s gives "1 hour" over
// 7200 s, "2 hours". For data, 1024 + 512 = 1536 bytes gives "1.50 kB" over 1048576, "1.00 MB".
TEST_F(ModulesStoreTest, StatisticsFollowTheStoredRecord)
{
    VPNStatisticsModule module(nullptr, settings.get(), nullptr);
    EXPECT_FALSE(module.getIsTimeLimitEnabled());
    EXPECT_TRUE(module.getTimeLimit().isEmpty());
    EXPECT_FALSE(module.getIsDataLimitEnabled());
    EXPECT_TRUE(module.getDataLimit().isEmpty());

    // Spies are attached before the store so they count the announcements that the store itself
    // causes.
    QSignalSpy time(&module, &VPNStatisticsModule::timeLimitChanged);
    QSignalSpy data(&module, &VPNStatisticsModule::dataLimitChanged);
    settings->storeVPNStatisticsModel(VPNStatisticsModel::create(
        VPNStatisticsEntryModel::create(7200, 3000, 600), VPNStatisticsEntryModel::create(1048576, 1024, 512)));
    // One store that carries both kinds raises each signal exactly once.
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(data.count(), 1);
    // The getters are read with the English catalogue installed, so the expected time text is
    // English.
    const InstalledCatalogue english(QLocale::English, QStringLiteral("vpnclient"));
    ASSERT_TRUE(english.isLoaded());
    EXPECT_EQ(module.getTimeLimit(), QStringLiteral("1 hour / 2 hours"));
    EXPECT_EQ(module.getDataLimit(), QStringLiteral("1.50 kB / 1.00 MB"));

    // Only the kinds that exist announce themselves.
    settings->storeVPNStatisticsModel(
        VPNStatisticsModel::create(std::nullopt, VPNStatisticsEntryModel::create(1, 0, 0)));
    // The second record has no time entry. Only the data signal fires again (2), while the time
    // getters now report disabled and empty text.
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(data.count(), 2);
    EXPECT_FALSE(module.getIsTimeLimitEnabled());
    EXPECT_TRUE(module.getTimeLimit().isEmpty());
}

// The module does not copy the list. The QVariant it returns holds the very EventsListModel passed
// to its constructor, which is what the pointer comparison checks.
TEST_F(ModulesStoreTest, EventsModuleHandsOutTheSharedList)
{
    EventsListModel events;
    VPNEventsModule module(nullptr, settings.get(), &events, nullptr);
    EXPECT_EQ(module.getVPNEvents().value<QObject*>(), &events);
}

// --- features and settings ------------------------------------------------------------------

TEST_F(ModulesStoreTest, RegistrationLineLinksTheLegalPages)
{
    // The registration line is checked by content: one anchor to each legal page built by
    // BrowserLauncher::websitePage.
    FeaturesModule module(nullptr, settings.get(), nullptr);
    const QString html = module.getHtmlLinksDuringRegistration();
    const QString tos = BrowserLauncher::websitePage(QStringLiteral("/tos")).toString();
    const QString privacy = BrowserLauncher::websitePage(QStringLiteral("/privacy")).toString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"%1\">Terms of Service</a>").arg(tos))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"%1\">Privacy Policy</a>").arg(privacy))) << html.toStdString();
    // Exactly two anchors, and no '[' left over, shows that every markdown-style link in the text
    // was turned into HTML.
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 2);
    EXPECT_FALSE(html.contains(QLatin1Char('[')));
}

// Every complete [text](url) becomes an anchor, with non-ASCII text and URLs carried over
// unchanged. An unclosed "[broken](" at the end stays literal.
TEST(FeaturesMarkdownTest, EveryLinkBecomesAnAnchor)
{
    EXPECT_EQ(FeaturesModule::markdownLinksToHtml(QStringLiteral("[a](x) and [Привет](https://e/ü) [broken](")),
        QStringLiteral("<a href=\"x\">a</a> and <a href=\"https://e/ü\">Привет</a> [broken]("));
}

// An online account wrapping a Google interactive sign-in makes getIsGoogleAccount true and
// getIsAppleAccount false. Storing it announces accountChanged once.
TEST_F(ModulesStoreTest, FeaturesTellTheSignInKind)
{
    FeaturesModule module(nullptr, settings.get(), nullptr);
    QSignalSpy changed(&module, &FeaturesModule::accountChanged);
    EXPECT_FALSE(module.getIsGoogleAccount());
    const auto google = *AccountGoogleInteractiveModel::create(
        QStringLiteral("Ann"), QStringLiteral("id-token"), QStringLiteral("refresh-token"));
    settings->storeAccountModel(
        AccountModel::create(*AccountOnlineModel::create(google, std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(module.getIsGoogleAccount());
    EXPECT_FALSE(module.getIsAppleAccount());
    EXPECT_TRUE(module.getInfoScreenText().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(module.getSupportURL().endsWith(QStringLiteral("/support")));
}

// The kill switch is reported as unavailable here, yet enabling it still writes the record. With
// nothing else stored, the record holds only the kill switch set to true.
TEST_F(ModulesStoreTest, KillSwitchRecordsTheChoice)
{
    SettingsModule module(nullptr, settings.get(), nullptr);
    QSignalSpy changed(&module, &SettingsModule::vpnKillSwitchChanged);
    EXPECT_FALSE(module.getIsVPNKillSwitchAvailable());
    EXPECT_FALSE(module.getIsVPNKillSwitchEnabled());

    module.doEnableVPNKillSwitch();
    EXPECT_TRUE(module.getIsVPNKillSwitchEnabled());
    EXPECT_EQ(settings->fetchSettingsModel(), SettingsModel::create(std::nullopt, std::nullopt, true, std::nullopt));

    // Nothing else in the record: disabling removes it.
    module.doDisableVPNKillSwitch();
    EXPECT_FALSE(settings->fetchSettingsModel().has_value());
    // The raw store key is checked, so disabling deletes the entry instead of leaving an empty
    // record behind.
    EXPECT_FALSE(TemporarySettings::contains(SettingsManager::_settingsModelKey));

    // Other fields stay; every change of the record is announced.
    settings->storeSettingsModel(SampleRecords::settings());
    module.doEnableVPNKillSwitch();
    module.doDisableVPNKillSwitch();
    const std::optional<SettingsModel> stored = settings->fetchSettingsModel();
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->getVpnKillSwitch());
    EXPECT_EQ(stored->getSelectedConfiguration(), SampleRecords::settings().getSelectedConfiguration());
    // Five announcements: enable, disable, the direct storeSettingsModel, enable, disable. A store
    // made on the manager itself also fires the module's signal.
    EXPECT_EQ(changed.count(), 5);
}

// The fifth argument of SettingsModel::create carries the local-network choice. Enabling it alone
// writes a record with the kill switch false and the other optional fields absent.
TEST_F(ModulesStoreTest, LocalNetworkAccessRecordsTheChoiceBesideTheOthers)
{
    SettingsModule module(nullptr, settings.get(), nullptr);
    QSignalSpy changed(&module, &SettingsModule::localNetworkAccessChanged);
    EXPECT_FALSE(module.getIsLocalNetworkAccessEnabled()) << "off by default";

    module.doEnableLocalNetworkAccess();
    EXPECT_TRUE(module.getIsLocalNetworkAccessEnabled());
    EXPECT_EQ(
        settings->fetchSettingsModel(), SettingsModel::create(std::nullopt, std::nullopt, false, std::nullopt, true));
    module.doDisableLocalNetworkAccess();
    EXPECT_FALSE(settings->fetchSettingsModel().has_value()) << "nothing else in the record: it goes";

    // The kill switch, the selection and the sign-in date stay as they were; and the other way
    // round, the kill switch's switch keeps this choice.
    settings->storeSettingsModel(SampleRecords::settings());
    // The kill switch and local-network toggles are interleaved so each write has to keep the
    // other's field. Disabling the kill switch after enabling local access must leave local access
    // on.
    module.doEnableVPNKillSwitch();
    module.doEnableLocalNetworkAccess();
    module.doDisableVPNKillSwitch();
    const std::optional<SettingsModel> stored = settings->fetchSettingsModel();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->getAllowLocalNetwork());
    EXPECT_FALSE(stored->getVpnKillSwitch());
    EXPECT_EQ(stored->getSelectedConfiguration(), SampleRecords::settings().getSelectedConfiguration());
    EXPECT_EQ(stored->getLoggedInDate(), SampleRecords::settings().getLoggedInDate());
    // So does choosing a server.
    ConfigurationsModule configurations(nullptr, settings.get(), nullptr);
    configurations.doSelect(QStringLiteral("other"));
    EXPECT_TRUE(settings->fetchSettingsModel()->getAllowLocalNetwork());
    // Every change of the record is announced.
    EXPECT_EQ(changed.count(), 7);
}

// --- provider and platform links ------------------------------------------------------------

TEST_F(ModulesStoreTest, ProviderRegistrationAndStatus)
{
    // Any stored provider counts as registered; only the "enabled" sample makes getIsEnabled true.
    // Two stores give two providerChanged signals.
    ProviderModule module(nullptr, settings.get(), nullptr);
    QSignalSpy changed(&module, &ProviderModule::providerChanged);
    EXPECT_FALSE(module.getIsRegistered());
    EXPECT_FALSE(module.getIsEnabled());
    settings->storeProviderModel(SampleRecords::provider(QStringLiteral("disabled")));
    EXPECT_TRUE(module.getIsRegistered());
    EXPECT_FALSE(module.getIsEnabled());
    settings->storeProviderModel(SampleRecords::provider(QStringLiteral("enabled")));
    EXPECT_TRUE(module.getIsEnabled());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ModulesStoreTest, PlatformLinksAsMaps)
{
    PlatformLinksModule module(nullptr, settings.get(), nullptr);
    QSignalSpy changed(&module, &PlatformLinksModule::platformLinksChanged);
    EXPECT_FALSE(module.getShowPlatformLinks());
    EXPECT_TRUE(module.getPlatformLinks().toList().isEmpty());

    // An empty file is written and closed so the icon path names a file that exists on disk.
    QTemporaryDir icons;
    const QString iconPath = icons.filePath(QStringLiteral("icon.png"));
    QFile icon(iconPath);
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.close();
    const auto withIcon = *PlatformLinkModel::create(QStringLiteral("Android"), QStringLiteral("https://e.org/a.png"),
        iconPath, QStringLiteral("https://e.org/android"));
    const auto withoutIcon = *PlatformLinkModel::create(QStringLiteral("Windows"),
        QStringLiteral("https://e.org/w.png"), std::nullopt, QStringLiteral("https://e.org/w"));
    // One store raises platformLinksChanged once and makes the bar visible, because the list is
    // not empty.
    settings->storePlatformLinksListModel(
        PlatformLinksListModel::create(SampleRecords::fixedTime(), { withIcon, withoutIcon }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(module.getShowPlatformLinks());

    const QVariantList links = module.getPlatformLinks().toList();
    ASSERT_EQ(links.size(), 2);
    const QVariantMap first = links.at(0).toMap();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Android"));
    EXPECT_EQ(first.value(QStringLiteral("click_url")).toString(), QStringLiteral("https://e.org/android"));
    EXPECT_EQ(first.value(QStringLiteral("icon_file")).toString(), QUrl::fromLocalFile(iconPath).toString());
    EXPECT_TRUE(first.value(QStringLiteral("icon_file")).toString().startsWith(QStringLiteral("file:///")));
    const QVariantMap last = links.constLast().toMap();
    EXPECT_EQ(last.value(QStringLiteral("name")).toString(), QStringLiteral("Windows"));
    // A link without an icon has no icon_file key at all, rather than an empty value.
    EXPECT_FALSE(last.contains(QStringLiteral("icon_file")));

    // A list without links shows no bar.
    settings->storePlatformLinksListModel(PlatformLinksListModel::create(SampleRecords::fixedTime(), {}));
    EXPECT_FALSE(module.getShowPlatformLinks());
}

// --- notifications --------------------------------------------------------------------------

TEST_F(ModulesStoreTest, NotificationsOfferTheFirstOneNotDone)
{
    // With nothing stored, a check offers nothing.
    NotificationsModule module(nullptr, settings.get(), nullptr);
    QSignalSpy available(&module, &NotificationsModule::notificationAvailable);
    module.doCheckForNotifications();
    EXPECT_EQ(available.count(), 0);

    using std::chrono::seconds;
    // Storing the list triggers a check by itself; no doCheckForNotifications call follows. The
    // rows cover each case: already shown; fetched 61 s after expiry; fetched exactly 60 s after;
    // fetched before expiry. "first" is offered while "stale" is not, so the limit is 60 s
    // inclusive.
    settings->storeNotificationListModel(std::vector<NotificationModel> {
        notification(QStringLiteral("shown"), true, seconds(-3600)),
        // Fetched more than a minute after it expired: never offered.
        notification(QStringLiteral("stale"), false, seconds(61)),
        notification(QStringLiteral("first"), false, seconds(60)),
        notification(QStringLiteral("second"), false, seconds(-10)),
    });
    // Only one offer comes per check, and it is the first eligible entry in list order. The ASSERT
    // makes takeFirst safe.
    ASSERT_EQ(available.count(), 1);
    const QList<QVariant> offered = available.takeFirst();
    // The signal carries uid, title, message, action labels and action URLs, in that order.
    EXPECT_EQ(offered.at(0).toString(), QStringLiteral("first"));
    EXPECT_EQ(offered.at(1).toString(), QStringLiteral("News"));
    EXPECT_EQ(offered.at(2).toString(), QStringLiteral("Something happened"));
    EXPECT_EQ(offered.at(3).toStringList(), QStringList { QStringLiteral("Open") });
    EXPECT_EQ(offered.at(4).toStringList(), QStringList { QStringLiteral("https://example.org/news") });

    // Hiding marks the entry shown in the stored list and immediately offers the next eligible
    // one. takeFirst empties the spy, so the final zero counts only new offers.
    module.doHideNotification(QStringLiteral("first"));
    ASSERT_EQ(available.count(), 1);
    EXPECT_EQ(available.takeFirst().at(0).toString(), QStringLiteral("second"));
    const std::vector<NotificationModel> stored = *settings->fetchNotificationListModel();
    // The list keeps all four entries in their original order; hiding only flips the flag of the
    // entry at index 2.
    ASSERT_EQ(stored.size(), 4U);
    EXPECT_EQ(stored[2].getUid(), QStringLiteral("first"));
    EXPECT_TRUE(stored[2].getWasShown());
    EXPECT_FALSE(stored[3].getWasShown());

    module.doHideNotification(QStringLiteral("second"));
    EXPECT_EQ(available.count(), 0);
}

// --- configurations -------------------------------------------------------------------------

TEST(ConfigurationsSerializeTest, AlwaysFiveTagEntries)
{
    for (const int count : { 0, 2, 7 }) {
        std::vector<ConfigurationTagModel> tags;
        for (int i = 0; i < count; ++i) {
            tags.push_back(
                *ConfigurationTagModel::create(QStringLiteral("t%1").arg(i), QStringLiteral("#ff000%1").arg(i)));
        }
        const ConfigurationModel base = SampleRecords::openVPNConfiguration(QStringLiteral("de-1"));
        const ConfigurationModel configuration = *ConfigurationModel::create(
            QStringLiteral("de-1"), base.getName(), base.getCountry(), base.getFlags(), tags, base.getProtocol());
        const QVariantMap map = ConfigurationsModule::serializeConfiguration(configuration);
        // Ten keys every time: uid, name, country, is_paid and tags_count, plus exactly five slots
        // tag_0 to tag_4.
        EXPECT_EQ(map.size(), 10) << count;
        EXPECT_EQ(map.value(QStringLiteral("uid")).toString(), QStringLiteral("de-1"));
        EXPECT_EQ(map.value(QStringLiteral("name")).toString(), base.getName());
        EXPECT_EQ(map.value(QStringLiteral("country")).toString(), base.getCountry());
        EXPECT_EQ(map.value(QStringLiteral("is_paid")), QVariant(false));
        // tags_count reports every tag, so it is 7 even though only five fit in the slots.
        EXPECT_EQ(map.value(QStringLiteral("tags_count")), QVariant(count));
        for (int i = 0; i < 5; ++i) {
            const QVariantMap tag = map.value(QStringLiteral("tag_%1").arg(i)).toMap();
            ASSERT_EQ(tag.size(), 2);
            // Slots past the real tags still exist, with an empty name and colour. With count 2,
            // tag_2, tag_3 and tag_4 are empty, and each slot always has exactly these two
            // entries.
            EXPECT_EQ(
                tag.value(QStringLiteral("name")).toString(), i < count ? QStringLiteral("t%1").arg(i) : QString());
            EXPECT_EQ(tag.value(QStringLiteral("color")).toString(),
                i < count ? QStringLiteral("#ff000%1").arg(i) : QString());
        }
        EXPECT_FALSE(map.contains(QStringLiteral("tag_5")));
    }
}

// When no settings record is stored, the selection defaults to the first configuration in the
// list, here "de-1".
TEST_F(ModulesStoreTest, ConfigurationsAndSelection)
{
    ConfigurationsModule module(nullptr, settings.get(), nullptr);
    QSignalSpy configurations(&module, &ConfigurationsModule::configurationsChanged);
    QSignalSpy selected(&module, &ConfigurationsModule::selectedChanged);
    EXPECT_TRUE(module.getConfigurations().toList().isEmpty());
    EXPECT_FALSE(module.getSelected().isValid());

    settings->storeAccountModel(SampleRecords::freeAccount());
    settings->storeConfigurationListModel(
        std::vector<ConfigurationModel> { withTags(QStringLiteral("de-1"), 1), withTags(QStringLiteral("nl-1"), 0) });
    // At least one announcement is expected, not an exact count, because both the account store
    // and the list store come before this check.
    EXPECT_GE(configurations.count(), 1);
    const QVariantList list = module.getConfigurations().toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).toMap().value(QStringLiteral("uid")).toString(), QStringLiteral("nl-1"));
    EXPECT_EQ(module.getSelected().toMap().value(QStringLiteral("uid")).toString(), QStringLiteral("de-1"));

    // Without a stored record, selecting creates one that holds only the selection.
    module.doSelect(QStringLiteral("nl-1"));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(settings->fetchSettingsModel(),
        SettingsModel::create(QStringLiteral("nl-1"), std::nullopt, false, std::nullopt));
    EXPECT_EQ(module.getSelected().toMap().value(QStringLiteral("uid")).toString(), QStringLiteral("nl-1"));

    // An unknown selection falls back to the first entry; the other fields of the record stay.
    settings->storeSettingsModel(
        SettingsModel::create(QStringLiteral("x"), QStringLiteral("de-1"), true, SampleRecords::fixedTime()));
    EXPECT_EQ(module.getSelected().toMap().value(QStringLiteral("uid")).toString(), QStringLiteral("de-1"));
    module.doSelect(QStringLiteral("nl-1"));
    EXPECT_EQ(settings->fetchSettingsModel(),
        SettingsModel::create(QStringLiteral("nl-1"), QStringLiteral("de-1"), true, SampleRecords::fixedTime()));
}

// --- account --------------------------------------------------------------------------------

TEST_F(ModulesStoreTest, AccountPresentation)
{
    // The free account is registered but has no name. A login account shows its login name, and
    // the online sample shows the email of the email sign-in it wraps.
    EventsListModel events;
    AccountModule module(nullptr, settings.get(), &events, nullptr);
    QSignalSpy changed(&module, &AccountModule::accountChanged);
    EXPECT_FALSE(module.getIsRegistered());
    EXPECT_FALSE(module.getHasName());

    settings->storeAccountModel(SampleRecords::freeAccount());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(module.getIsRegistered());
    EXPECT_TRUE(module.getName().isEmpty());
    EXPECT_FALSE(module.getHasName());
    EXPECT_FALSE(module.getHasSubscription());

    settings->storeAccountModel(SampleRecords::loginAccount(QStringLiteral("basic-user")));
    EXPECT_EQ(module.getName(), QStringLiteral("basic-user"));

    const TimePoint expiry = timePointFromSeconds(1767225600); // 2026-01-01T00:00:00Z
    settings->storeAccountModel(SampleRecords::onlineAccount(*AccountSubscriptionModel::create(true,
        QStringLiteral("Premium"), expiry, QStringLiteral("https://e.org/sub"), QStringLiteral("https://e.org/acc"))));
    const std::optional<AccountModel> stored = settings->fetchAccountModel();
    ASSERT_TRUE(stored.has_value());
    // std::get throws if the variant holds another alternative, so this relies on the online
    // sample wrapping an email interactive account.
    const auto& online = std::get<AccountOnlineModel>(stored->getAccount());
    EXPECT_EQ(module.getName(), std::get<AccountEmailInteractiveModel>(online.getAccount()).getEmail());
    EXPECT_TRUE(module.getHasName());
    EXPECT_TRUE(module.getHasSubscription());
    EXPECT_EQ(module.getSubscriptionName(), QStringLiteral("Premium"));
    EXPECT_TRUE(module.getHasExpirationDate());
    // Expiry is shown as "yyyy-MM-dd HH:mm:ss". The existing note ties the expected text to
    // running under UTC.
    EXPECT_EQ(module.getExpirationDate(), QStringLiteral("2026-01-01 00:00:00")); // TZ=UTC
    EXPECT_TRUE(module.getHasAccountURL());

    // An online account with no subscription clears the subscription flag, the expiry text and the
    // account URL together.
    settings->storeAccountModel(SampleRecords::onlineAccount());
    EXPECT_FALSE(module.getHasSubscription());
    EXPECT_FALSE(module.getHasExpirationDate());
    EXPECT_TRUE(module.getExpirationDate().isEmpty());
    EXPECT_FALSE(module.getHasAccountURL());
}

// Each refusal is emitted synchronously inside the call, so all seven are counted right away. The
// three credential calls share one message, while Google and Apple each have their own, for both
// sign-in and sign-up.
TEST_F(ModulesStoreTest, AccountRefusesWithoutCredentialsAndOtherSignIns)
{
    EventsListModel events;
    AccountModule module(nullptr, settings.get(), &events, nullptr);
    QSignalSpy failed(&module, &AccountModule::loginOrRegistrationFailed);
    module.doLogin(QStringLiteral("user"), QString(), QStringLiteral("login"), QStringLiteral("secret"));
    module.doLogin(QString(), QStringLiteral("a@b.org"), QString(), QString());
    module.doRegister(QString(), QString(), QStringLiteral("secret"), QString());
    module.doGoogleSignIn();
    module.doGoogleSignUp();
    module.doAppleSignIn();
    module.doAppleSignUp();
    ASSERT_EQ(failed.count(), 7);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(failed.at(i).at(0).toString(), QStringLiteral("Please provide credentials"));
    }
    EXPECT_EQ(failed.at(3).at(0).toString(), QStringLiteral("Cannot use Google Account"));
    EXPECT_EQ(failed.at(4).at(0).toString(), QStringLiteral("Cannot use Google Account"));
    EXPECT_EQ(failed.at(5).at(0).toString(), QStringLiteral("Cannot use Apple Account"));
    EXPECT_EQ(failed.at(6).at(0).toString(), QStringLiteral("Cannot use Apple Account"));
    // Nothing was sent: no request object is left behind.
    EXPECT_TRUE(module.findChildren<QObject*>().isEmpty());
}

// A log line is in the events list before logout so the test can see that the list is emptied.
TEST_F(ModulesStoreTest, LogoutWipesPerUserStateAndKeepsReviewAndRatings)
{
    EventsListModel events;
    events.message(QStringLiteral("Connected"));
    AccountModule module(nullptr, settings.get(), &events, nullptr);

    QTemporaryDir files;
    const QString bannerFile = files.filePath(QStringLiteral("banner.png"));
    const QString iconFile = files.filePath(QStringLiteral("icon.png"));
    // Each QFile is closed when it goes out of scope at the end of its loop pass, leaving an empty
    // file that the logout must delete.
    for (const QString& path : { bannerFile, iconFile }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    settings->storeBannerModel(
        BannerModel::create(QStringLiteral("https://e.org/b.png"), bannerFile, QStringLiteral("https://e.org/")));
    settings->storePlatformLinksListModel(PlatformLinksListModel::create(SampleRecords::fixedTime(),
        { *PlatformLinkModel::create(
            QStringLiteral("Android"), std::nullopt, iconFile, QStringLiteral("https://e.org/a")) }));
    settings->storeProviderModel(SampleRecords::provider());
    settings->storeAccountModel(SampleRecords::onlineAccount());
    settings->storeConfigurationListModel(SampleRecords::configurations());
    settings->storeNotificationListModel(std::vector<NotificationModel> { SampleRecords::notification() });
    settings->storeVPNStatisticsModel(SampleRecords::statistics());
    settings->storeSettingsModel(SampleRecords::settings());
    settings->storeReviewStateModel(SampleRecords::reviewState());
    settings->storeVPNRatingsListModel(SampleRecords::ratings());

    // The logs of every day go too (this test program has a log directory of its own).
    LoggerManager::instance()->logDebug(QStringLiteral("TEST"), QStringLiteral("before the logout"));
    const QString logFile = LoggerManager::instance()->logFileName();
    // Checks that the current log lies inside the directory the logout clears, so its removal can
    // be tested here.
    ASSERT_TRUE(logFile.startsWith(LoggerManager::directory + QLatin1Char('/')));
    // A second file named like an earlier day's log shows that every day's log is removed, not
    // only the current one.
    const QString olderLog = QDir(LoggerManager::directory).filePath(LoggerManager::fileName + ".2020-01-01.log");
    ASSERT_TRUE(QFile(olderLog).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::exists(logFile));

    QSignalSpy logout(&module, &AccountModule::logoutSucceed);
    // accountModelChanged fires once, even though the logout removes many records at the same
    // time.
    QSignalSpy account(settings.get(), &SettingsManager::accountModelChanged);
    module.doLogout();
    EXPECT_FALSE(QFile::exists(logFile));
    EXPECT_FALSE(QFile::exists(olderLog));
    EXPECT_EQ(logout.count(), 1);
    EXPECT_EQ(account.count(), 1);
    EXPECT_EQ(events.rowCount(), 0);
    EXPECT_FALSE(QFile::exists(bannerFile));
    EXPECT_FALSE(QFile::exists(iconFile));
    // These seven keys are wiped by the logout, while review state, ratings and provider are kept.
    for (const QString& key : { SettingsManager::_bannerModelKey, SettingsManager::_platformLinksListModelKey,
             SettingsManager::_configurationListModelKey, SettingsManager::_notificationListModelKey,
             SettingsManager::_vpnStatisticsModelKey, SettingsManager::_settingsModelKey,
             SettingsManager::_accountModelKey }) {
        EXPECT_FALSE(TemporarySettings::contains(key)) << key.toStdString();
    }
    EXPECT_EQ(settings->fetchReviewStateModel(), SampleRecords::reviewState());
    EXPECT_EQ(settings->fetchVPNRatingsListModel(), SampleRecords::ratings());
    // The installation stays provisioned.
    EXPECT_TRUE(settings->fetchProviderModel().has_value());

    // With nothing stored it still completes.
    module.doLogout();
    EXPECT_EQ(logout.count(), 2);
}

// --- links from outside ---------------------------------------------------------------------

struct LinkCase {
    const char* url;
    bool opens;
};

class BrowserLauncherTest : public ::testing::TestWithParam<LinkCase> { };

TEST_P(BrowserLauncherTest, OnlyWebPagesGoToTheDesktop)
{
    EXPECT_EQ(BrowserLauncher::isWebPage(QUrl(QString::fromUtf8(GetParam().url))), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Schemes, BrowserLauncherTest,
    ::testing::Values(LinkCase { "https://lumenharbor.com/support", true }, LinkCase { "http://example.org", true },
        LinkCase { "HTTPS://EXAMPLE.ORG/x", true }, LinkCase { "file:///etc/passwd", false },
        LinkCase { "/etc/passwd", false }, LinkCase { "ssh://host", false }, LinkCase { "javascript:alert(1)", false },
        LinkCase { "appstream://org.example", false }, LinkCase { "https://", false }, LinkCase { "", false },
        LinkCase { "close", false }));
