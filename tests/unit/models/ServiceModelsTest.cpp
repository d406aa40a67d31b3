/*
 * Tests the service records' rules for creation, storage and reading back. Each record type is
 * built through its create factory, which returns an empty optional when a rule is broken;
 * storedForm serializes the record, checks that deserializing gives an equal record and returns
 * the stored map so its keys can be checked. Most tests are tables of cases run in a loop, with
 * SCOPED_TRACE naming the failing case. t0, one fixed instant, anchors every date so the expected
 * texts stay constant.
 */
#include "RecordTestHelpers.h"

#include "SampleRecords.h"
#include "models/BannerModel.h"
#include "models/NotificationModel.h"
#include "models/PlatformLinksListModel.h"
#include "models/ProviderModel.h"
#include "models/ReviewStateModel.h"
#include "models/SettingsModel.h"
#include "models/StorageForm.h"
#include "models/VPNRatingsListModel.h"
#include "models/VPNStatisticsModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

// Dated cases are built relative to this one instant, which also fixes the expected ISO texts
// below.
const TimePoint t0 = SampleRecords::fixedTime();

// A valid action; dereferencing create's result relies on the given title and the fixed action
// text passing create's checks.
NotificationActionModel action(const QString& title = QStringLiteral("Close"))
{
    return *NotificationActionModel::create(title, QStringLiteral("close"));
}

} // namespace

TEST(ServiceModelsTest, RequiredTextRecords)
{
    struct Case {
        const char* name;
        QStringList keys;
        QStringList sample;
        // Takes the sample values in the same order as keys and returns the stored map, or nothing
        // when create refuses.
        std::function<std::optional<QVariantMap>(const QStringList&)> create;
    };
    const Case cases[] = {
        { "NotificationActionModel", { "title", "action" }, { "Open", "https://example.org" },
            [](const QStringList& a) { return storedForm(NotificationActionModel::create(a[0], a[1])); } },
        { "BannerModel", { "image_url", "image_file", "click_url" }, { "https://i", "/tmp/i.png", "https://c" },
            [](const QStringList& a) { return storedForm(BannerModel::create(a[0], a[1], a[2])); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = c.create(c.sample);
        ASSERT_TRUE(map);
        QVariantMap expected;
        for (int i = 0; i < c.keys.size(); ++i) {
            // The stored map must hold exactly these keys, each with its sample text unchanged.
            expected.insert(c.keys[i], c.sample[i]);
        }
        EXPECT_EQ(*map, expected);
        // Blanks one field at a time; each single empty field must make create refuse, so every
        // field is required.
        for (int i = 0; i < c.sample.size(); ++i) {
            QStringList withEmpty = c.sample;
            withEmpty[i].clear();
            EXPECT_FALSE(c.create(withEmpty)) << "field " << i << " empty";
        }
    }
}

TEST(ServiceModelsTest, NotificationCreate)
{
    // A default-constructed TimePoint, the zero value that create must refuse for any of the three
    // dates.
    const TimePoint zero;
    struct Case {
        const char* name;
        QString uid;
        TimePoint retrieved, published, expiration;
        QString title, message;
        std::vector<NotificationActionModel> actions;
        bool valid;
    };
    const Case cases[] = {
        { "complete", "n", t0, t0 - 1h, t0 + 1h, "T", "M", { action() }, true },
        { "no uid", "", t0, t0 - 1h, t0 + 1h, "T", "M", { action() }, false },
        { "zero retrieval date", "n", zero, t0 - 1h, t0 + 1h, "T", "M", { action() }, false },
        { "zero publication date", "n", t0, zero, t0 + 1h, "T", "M", { action() }, false },
        { "zero expiration date", "n", t0, t0 - 1h, zero, "T", "M", { action() }, false },
        { "empty title", "n", t0, t0 - 1h, t0 + 1h, "", "M", { action() }, false },
        { "empty message", "n", t0, t0 - 1h, t0 + 1h, "T", "", { action() }, false },
        { "no actions", "n", t0, t0 - 1h, t0 + 1h, "T", "M", {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = storedForm(NotificationModel::create(
            c.uid, false, c.retrieved, c.published, c.expiration, c.title, c.message, c.actions));
        // Only the complete case yields a record; each other case breaks one rule.
        ASSERT_EQ(map.has_value(), c.valid);
        if (map) {
            // QVariantMap keeps its keys sorted, so this list is alphabetical rather than in field
            // order.
            EXPECT_EQ(map->keys(),
                QStringList({ "actions", "expiration_date", "message", "published_date", "retrieved_date", "title",
                    "uid", "was_shown" }));
        }
    }
}

TEST(ServiceModelsTest, NotificationDoneFlag)
{
    struct Case {
        const char* name;
        bool wasShown;
        std::chrono::seconds retrievedAfterExpiry;
        bool done;
    };
    // retrievedAfterExpiry places the retrieval date relative to the expiry. The record counts as
    // done when it was shown, or when it was retrieved more than 60 s after expiring: at exactly
    // 60 s it is not done, at 61 s it is.
    const Case cases[] = {
        { "fresh", false, -3600s, false },
        { "retrieved exactly 60 s after expiry", false, 60s, false },
        { "retrieved 61 s after expiry", false, 61s, true },
        { "shown", true, -3600s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimePoint expiration = t0;
        const auto record = NotificationModel::create(
            "n", c.wasShown, expiration + c.retrievedAfterExpiry, t0 - 24h, expiration, "T", "M", { action() });
        ASSERT_TRUE(record);
        EXPECT_EQ(record->isDone(), c.done);
        const auto reread = NotificationModel::deserialize(record->serialize());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->isDone(), c.done) << "recomputed when read";
    }
}

TEST(ServiceModelsTest, NotificationReadSkipsUnreadableActions)
{
    QVariantMap stored = SampleRecords::notification().serialize().toMap();
    // One action with an empty title and one valid action; reading keeps the valid one and drops
    // the other instead of refusing the whole notification.
    stored.insert("actions",
        QVariantList { QVariantMap { { "title", "" }, { "action", "close" } },
            QVariantMap { { "title", "Close" }, { "action", "close" } } });
    const auto record = NotificationModel::deserialize(stored);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->getActions().size(), 1u);
    EXPECT_EQ(record->getActions()[0], action());

    // An action without its action text is unreadable; with no readable action left, the
    // notification itself reads as nothing, as create refuses an empty action list.
    stored.insert("actions", QVariantList { QVariantMap { { "title", "Close" } } });
    EXPECT_FALSE(NotificationModel::deserialize(stored)) << "no readable action left";
    stored.insert("actions", SampleRecords::notification().serialize().toMap().value("actions"));
    // The valid actions go back first so that only the date can cause this refusal.
    stored.insert("published_date", "yesterday");
    EXPECT_FALSE(NotificationModel::deserialize(stored)) << "an unreadable date reads as zero";
}

TEST(ServiceModelsTest, TimePointsRoundTripToTheSecond)
{
    // Written with the local offset (UTC under ctest), read in every ISO form.
    EXPECT_EQ(StorageForm::timeToText(t0), "2025-03-01T12:00:00.000Z");
    struct Case {
        const char* text;
        std::optional<TimePoint> expected;
    };
    // Reading accepts a Z suffix, no offset and an explicit offset: 13:00 at +01:00 is the same
    // instant as t0. Milliseconds are dropped, so .999 still reads as t0, and a bare date is
    // accepted too; empty or free text gives nothing.
    const Case cases[] = {
        { "2025-03-01T12:00:00.000Z", t0 },
        { "2025-03-01T12:00:00.000", t0 },
        { "2025-03-01T13:00:00.000+01:00", t0 },
        { "2025-03-01T12:00:00.999Z", t0 },
        { "2025-03-01", timePointFromSeconds(1740787200) },
        { "", std::nullopt },
        { "12:00 yesterday", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StorageForm::timeFromText(QString::fromLatin1(c.text)), c.expected);
    }
    // 17 s past t0 checks that whole seconds survive writing and reading a record, not only the
    // bare text.
    const auto links = PlatformLinksListModel::create(t0 + 17s, {});
    const auto reread = PlatformLinksListModel::deserialize(links->serialize());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->getRetrievedDate(), t0 + 17s);
}

TEST(ServiceModelsTest, PlatformLinkIconFile)
{
    // A real, empty file on disk: a link keeps an icon file only when the path exists.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString icon = dir.filePath("icon.png");
    QFile file(icon);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = dir.filePath("missing.png");
    struct Case {
        const char* name;
        std::optional<QString> iconUrl, iconFile;
        bool valid;
        std::optional<QString> keptFile;
    };
    // A missing file is dropped rather than refused while a URL remains; with neither a URL nor an
    // existing file create refuses. Empty texts count as absent.
    const Case cases[] = {
        { "URL and existing file", text("https://i"), icon, true, icon },
        { "only an existing file", absent, icon, true, icon },
        { "only a URL", text("https://i"), absent, true, absent },
        { "URL and missing file", text("https://i"), missing, true, absent },
        { "only a missing file", absent, missing, false, absent },
        { "empty URL and empty file", text(""), text(""), false, absent },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto link = PlatformLinkModel::create("Android", c.iconUrl, c.iconFile, "https://c");
        ASSERT_EQ(link.has_value(), c.valid);
        if (link) {
            EXPECT_EQ(link->getIconFile(), c.keptFile);
            const auto map = storedForm(link);
            ASSERT_TRUE(map);
            // icon_file is written only when a file was kept.
            EXPECT_EQ(map->contains("icon_file"), c.keptFile.has_value());
        }
    }
    // The name and the click URL are required whatever the icon.
    EXPECT_FALSE(PlatformLinkModel::create("", text("https://i"), absent, "https://c"));
    EXPECT_FALSE(PlatformLinkModel::create("Android", text("https://i"), absent, ""));
}

TEST(ServiceModelsTest, PlatformLinksList)
{
    QTemporaryDir dir;
    const QString icon = dir.filePath("icon.png");
    QFile file(icon);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // first has only the file, and repeated shares its name with first.
    const auto first = *PlatformLinkModel::create("Android", absent, icon, "https://first");
    const auto second = *PlatformLinkModel::create("Windows", text("https://w"), absent, "https://w");
    const auto repeated = *PlatformLinkModel::create("Android", text("https://a"), absent, "https://repeated");
    const auto list = PlatformLinksListModel::create(t0, { first, second, repeated });
    ASSERT_TRUE(list);
    ASSERT_EQ(list->getLinks().size(), 2u) << "a repeated name keeps only the first link";
    EXPECT_EQ(list->getLinks()[0], first);
    EXPECT_EQ(list->getLinks()[1], second);
    const auto map = storedForm(list);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->keys(), QStringList({ "platform_links", "retrieved_date" }));

    // Once the icon file is gone, the link that had only the file is dropped on reading.
    const QVariant stored = list->serialize();
    ASSERT_TRUE(QFile::remove(icon));
    const auto reread = PlatformLinksListModel::deserialize(stored);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->getLinks().size(), 1u);
    EXPECT_EQ(reread->getLinks()[0], second);

    // A value that is not a map is refused rather than read as an empty list.
    EXPECT_FALSE(PlatformLinksListModel::deserialize(QVariant("not a map")));
}

TEST(ServiceModelsTest, ProviderStatus)
{
    struct Case {
        QString status;
        bool valid;
        QString stored;
        bool enabled;
    };
    // A status that matches enabled or disabled ignoring case is stored lower-cased; any other
    // text, even with a leading space, is kept exactly and counts as not enabled. Only an empty
    // status is refused.
    const Case cases[] = {
        { "enabled", true, "enabled", true },
        { "ENABLED", true, "enabled", true },
        { "Disabled", true, "disabled", false },
        { "pending", true, "pending", false },
        { " enabled", true, " enabled", false },
        { "", false, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.status));
        const auto provider = ProviderModel::create("node-1", c.status);
        ASSERT_EQ(provider.has_value(), c.valid);
        if (provider) {
            EXPECT_EQ(provider->getStatus(), c.stored);
            EXPECT_EQ(provider->isEnabled(), c.enabled);
            const auto map = storedForm(provider);
            ASSERT_TRUE(map);
            EXPECT_EQ(*map, QVariantMap({ { "node_id", "node-1" }, { "status", c.stored } }));
        }
    }
    // The node id is required.
    EXPECT_FALSE(ProviderModel::create("", "enabled"));
    // The record part leaves the static identity alone.
    EXPECT_EQ(ProviderModel::platform, "linux");
}

TEST(ServiceModelsTest, SettingsCreate)
{
    struct Case {
        const char* name;
        std::optional<QString> selected, connected;
        bool killSwitch;
        std::optional<TimePoint> loggedIn;
        bool localNetwork;
        bool valid;
    };
    // A settings record needs at least one choice: a selection, a connected entry, a sign-in date,
    // or either switch on. Empty texts and a zero date count as absent, so the second case gives
    // no record.
    const Case cases[] = {
        { "nothing", absent, absent, false, std::nullopt, false, false },
        { "only empty texts and a zero date", text(""), text(""), false, TimePoint(), false, false },
        { "only the kill switch", absent, absent, true, std::nullopt, false, true },
        { "only a selection", text("de-1"), absent, false, std::nullopt, false, true },
        { "only a connected entry", absent, text("de-1"), false, std::nullopt, false, true },
        { "only a sign-in date", absent, absent, false, t0, false, true },
        { "only local network access", absent, absent, false, std::nullopt, true, true },
        { "everything", text("de-1"), text("de-2"), true, t0, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map
            = storedForm(SettingsModel::create(c.selected, c.connected, c.killSwitch, c.loggedIn, c.localNetwork));
        ASSERT_EQ(map.has_value(), c.valid);
        if (map) {
            EXPECT_EQ(map->contains("configuration"), c.selected.has_value());
            EXPECT_EQ(map->contains("connected_configuration"), c.connected.has_value());
            EXPECT_EQ(map->contains("logged_in_date"), c.loggedIn.has_value());
            // The kill switch is always written, false included.
            EXPECT_EQ(map->value("vpn_kill_switch"), QVariant(c.killSwitch));
            // Written only when on: the version before reads the record as it always did.
            EXPECT_EQ(map->contains("allow_local_network"), c.localNetwork);
            EXPECT_EQ(map->value("allow_local_network").toBool(), c.localNetwork);
        }
    }
    // Leaves the local-network argument at its default; the kill switch keeps this record valid
    // while the zero date is dropped.
    const auto zeroDate = SettingsModel::create(absent, absent, true, TimePoint());
    ASSERT_TRUE(zeroDate);
    EXPECT_FALSE(zeroDate->getLoggedInDate()) << "a zero time point counts as absent";
}

TEST(ServiceModelsTest, SettingsFromBeforeTheLocalNetworkChoiceReadAsOff)
{
    // A stored map with no allow_local_network key, the form written while that choice is off.
    const auto older
        = SettingsModel::deserialize(QVariantMap { { "configuration", "de-1" }, { "vpn_kill_switch", true } });
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->getAllowLocalNetwork());
    EXPECT_TRUE(older->getVpnKillSwitch());
}

// Changing one choice keeps everything else; a record left empty is no record.
TEST(ServiceModelsTest, SettingsChangeOneChoice)
{
    const auto full = SettingsModel::create(text("de-1"), text("de-2"), true, t0, false);
    // Returns a copy with one choice changed and every other field as it was.
    const auto allowed = SettingsModel::withLocalNetworkAccess(full, true);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(*allowed, *SettingsModel::create(text("de-1"), text("de-2"), true, t0, true));
    EXPECT_EQ(*SettingsModel::withVpnKillSwitch(allowed, false),
        *SettingsModel::create(text("de-1"), text("de-2"), false, t0, true));

    // Starting from no record creates one that holds only that choice.
    EXPECT_EQ(SettingsModel::withLocalNetworkAccess(std::nullopt, true),
        SettingsModel::create(absent, absent, false, std::nullopt, true));
    // Set on from nothing, then off again: every field ends up empty, so the result is nothing.
    EXPECT_FALSE(
        SettingsModel::withLocalNetworkAccess(SettingsModel::withLocalNetworkAccess(std::nullopt, true), false));
    // Turning a switch off on no record likewise gives nothing.
    EXPECT_FALSE(SettingsModel::withVpnKillSwitch(std::nullopt, false));
}

TEST(ServiceModelsTest, ReviewStates)
{
    const auto first = ReviewStateModel::create(*ReviewStateModelWaitForFirstNotification::create(t0));
    const auto second = ReviewStateModel::create(*ReviewStateModelWaitForSecondNotification::create(t0));
    const auto done = ReviewStateModel::create(*ReviewStateModelDone::create());
    struct Case {
        const char* name;
        std::optional<ReviewStateModel> state;
        QVariantMap stored;
    };
    // A waiting state stores its name and the next due time as ISO text; the done state stores
    // only its name.
    const Case cases[] = {
        { "first", first,
            { { "state", "waitForFirstNotification" }, { "nextNotification", "2025-03-01T12:00:00.000Z" } } },
        { "second", second,
            { { "state", "waitForSecondNotification" }, { "nextNotification", "2025-03-01T12:00:00.000Z" } } },
        { "done", done, { { "state", "done" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedForm(c.state), c.stored);
    }
    // The two waiting states differ even with the same time, so the kind of state takes part in
    // equality.
    EXPECT_NE(*first, *second);
    // State names match exactly and case-sensitively; any other name refuses the record.
    for (const char* unknown : { "Done", "waitforfirstnotification", "", "later" }) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(ReviewStateModel::deserialize(QVariantMap { { "state", unknown } }));
    }
}

TEST(ServiceModelsTest, WaitingStatesWithoutTimeAreDueAfterTheirDelay)
{
    struct Case {
        const char* state;
        std::chrono::seconds delay;
    };
    // 864000 s is ten days and 5184000 s sixty. With no readable next time, a waiting state is due
    // that long after the moment it is read, which before and after bracket.
    const Case cases[] = { { "waitForFirstNotification", 864000s }, { "waitForSecondNotification", 5184000s } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        for (const QVariant& next : { QVariant(), QVariant("garbage") }) {
            const TimePoint before = currentTimePoint();
            const auto record
                = ReviewStateModel::deserialize(QVariantMap { { "state", c.state }, { "nextNotification", next } });
            const TimePoint after = currentTimePoint();
            ASSERT_TRUE(record);
            // std::visit picks the held alternative; the done state has no due time and maps to
            // zero, which would fail the bounds below.
            const TimePoint due = std::visit(
                [](const auto& state) -> TimePoint {
                    if constexpr (std::is_same_v<std::decay_t<decltype(state)>, ReviewStateModelDone>) {
                        return TimePoint();
                    } else {
                        return state.getNextNotification();
                    }
                },
                record->getState());
            EXPECT_GE(due, before + c.delay);
            EXPECT_LE(due, after + c.delay);
        }
    }
}

TEST(ServiceModelsTest, Ratings)
{
    // An empty ratings list is refused, and a rating needs both its configuration id and its
    // server address.
    EXPECT_FALSE(VPNRatingsListModel::create({}));
    EXPECT_FALSE(VPNRatingModel::create("", "192.0.2.1", t0, std::nullopt, std::nullopt, absent));
    EXPECT_FALSE(VPNRatingModel::create("de-1", "", t0, std::nullopt, std::nullopt, absent));

    // A zero date, no verdict and an empty message are all dropped, leaving only the three
    // required keys.
    const auto bare = VPNRatingModel::create("de-1", "192.0.2.1", t0, TimePoint(), std::nullopt, text(""));
    const auto bareMap = storedForm(bare);
    ASSERT_TRUE(bareMap);
    EXPECT_EQ(bareMap->keys(), QStringList({ "check_date", "configuration_id", "server_ip" }));
    const auto full = VPNRatingModel::create("de-1", "192.0.2.1", t0, t0 + 5s, false, text("slow"));
    const auto fullMap = storedForm(full);
    ASSERT_TRUE(fullMap);
    // optional<bool> holding false is present, so is_good is written as false, not left out.
    EXPECT_EQ(fullMap->value("is_good"), QVariant(false)) << "a present false is kept";
    EXPECT_EQ(full->getIsGood(), std::optional<bool>(false));

    const auto ratings = SampleRecords::ratings();
    const QVariant stored = ratings.serialize();
    // The list is stored as a plain variant list, one entry per rating.
    ASSERT_EQ(stored.userType(), QMetaType::QVariantList);
    EXPECT_EQ(stored.toList().size(), 2);
    EXPECT_EQ(VPNRatingsListModel::deserialize(stored), ratings);

    // The first of two ratings for one entry wins; unreadable ones are skipped.
    const QVariantList list { full->serialize(), bare->serialize(), QVariantMap { { "configuration_id", "x" } } };
    // full and bare both rate de-1, and the third entry lacks its server address and check date.
    const auto read = VPNRatingsListModel::deserialize(list);
    ASSERT_TRUE(read);
    // getRatings is keyed by configuration id; the entry kept for de-1 is full, the first one
    // read.
    ASSERT_EQ(read->getRatings().size(), 1);
    const auto kept = read->getRatings().constFind("de-1");
    ASSERT_NE(kept, read->getRatings().constEnd());
    EXPECT_EQ(kept->getMessage(), text("slow"));
    // A list in which no entry reads is refused like an empty one.
    EXPECT_FALSE(VPNRatingsListModel::deserialize(QVariantList { QVariantMap() }));
}

TEST(ServiceModelsTest, Statistics)
{
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    struct Case {
        const char* name;
        quint64 limit, usage, accumulator;
        bool valid;
        quint64 used;
    };
    // An entry needs at least one nonzero number. used is usage plus accumulator and saturates:
    // max - 1 plus 7 gives max instead of wrapping to 5.
    const Case cases[] = {
        { "all zero", 0, 0, 0, false, 0 },
        { "only a limit", 100, 0, 0, true, 0 },
        { "only usage", 0, 5, 0, true, 5 },
        { "only the accumulator", 0, 0, 7, true, 7 },
        { "usage and accumulator", 100, 5, 7, true, 12 },
        { "saturating sum", 0, max - 1, 7, true, max },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = VPNStatisticsEntryModel::create(c.limit, c.usage, c.accumulator);
        ASSERT_EQ(entry.has_value(), c.valid);
        if (entry) {
            EXPECT_EQ(entry->getUsed(), c.used);
            EXPECT_TRUE(storedForm(entry));
        }
    }
    const auto entry = VPNStatisticsEntryModel::create(1, 2, 3);
    // A statistics record needs at least one of its two entries.
    EXPECT_FALSE(VPNStatisticsModel::create(std::nullopt, std::nullopt));
    const auto timeOnly = storedForm(VPNStatisticsModel::create(entry, std::nullopt));
    ASSERT_TRUE(timeOnly);
    EXPECT_EQ(timeOnly->keys(), QStringList({ "time" }));
    const auto dataOnly = storedForm(VPNStatisticsModel::create(std::nullopt, entry));
    ASSERT_TRUE(dataOnly);
    EXPECT_EQ(dataOnly->keys(), QStringList({ "date" })) << "the data entry is stored under \"date\"";
    // An all-zero entry reads as nothing, so a record whose only entry is all zero reads as
    // nothing too.
    EXPECT_FALSE(VPNStatisticsModel::deserialize(
        QVariantMap { { "time", QVariantMap { { "limit", 0 }, { "usage", 0 }, { "accumulator", 0 } } } }));

    // Numbers out of JSON arrive as doubles; out-of-range values clamp instead of overflowing.
    const auto clamped = VPNStatisticsEntryModel::deserialize(
        QVariantMap { { "limit", 1e30 }, { "usage", -5.0 }, { "accumulator", 42.0 } });
    ASSERT_TRUE(clamped);
    // 1e30 is above the quint64 range and becomes max; -5.0 is below zero and becomes 0; 42.0
    // converts exactly.
    EXPECT_EQ(clamped->getLimit(), max);
    EXPECT_EQ(clamped->getUsage(), 0u);
    EXPECT_EQ(clamped->getAccumulator(), 42u);
}
