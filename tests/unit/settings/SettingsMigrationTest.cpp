/*
 * Checks that SettingsManager turns legacy plain-text keys into its stored records on the first
 * fetch. Each case plants keys in a TemporarySettings store and fetches through one manager while
 * a SignalRecorder collects its change signals. It then checks that the plain keys are gone and
 * that a second manager, which finds no plain keys, reads the same record back. The review cases
 * compare results through describe, and the last test repeats two keys under the QA settings
 * table.
 */
#include "SignalRecorder.h"

#include "SampleRecords.h"
#include "ScopedSettingsManagerQA.h"
#include "TemporarySettings.h"
#include "core/SettingsManager.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Legacy keys that the migration reads and then removes; each test checks that none of them is
// left afterwards.
const QString configurationKey = QStringLiteral("settings/configuration");
const QString connectedKey = QStringLiteral("settings/connected_configuration");
const QString killSwitchKey = QStringLiteral("settings/vpn_kill_switch");
const QString loggedInKey = QStringLiteral("settings/logged_in_date");
const QString reviewStateKey = QStringLiteral("review/state");
const QString nextNotificationKey = QStringLiteral("review/nextNotification");

const QString loggedInText = QStringLiteral("2023-05-06T07:08:09.500Z");
// The instant the migration is expected to produce from loggedInText; it is built from whole
// seconds, so the test requires the half second to be dropped.
const TimePoint loggedIn = timePointFromSeconds(1683356889);

using Planted = QList<QPair<QString, QVariant>>;

// Where the review prompt stands after a migration, as a comparable pair.
std::pair<int, TimePoint> describe(const ReviewStateModel& model)
{
    // Reduces the variant to 0, 1 or 2 plus its next-notification time; any other alternative,
    // such as done, gets 2 and a default TimePoint, so only the number is meaningful there.
    const auto& state = model.getState();
    if (const auto* first = std::get_if<ReviewStateModelWaitForFirstNotification>(&state)) {
        return { 0, first->getNextNotification() };
    }
    if (const auto* second = std::get_if<ReviewStateModelWaitForSecondNotification>(&state)) {
        return { 1, second->getNextNotification() };
    }
    return { 2, TimePoint() };
}

} // namespace

TEST(SettingsMigrationTest, PlainSettingsKeysBecomeASettingsRecord)
{
    struct Case {
        const char* name;
        Planted planted;
        std::optional<SettingsModel> expected;
    };
    // Each case pairs the planted keys with the expected record; nullopt means no record is stored
    // at all, as when the kill switch is false and the selection is empty.
    const Case cases[] = {
        { "everything",
            { { configurationKey, "de-1" }, { connectedKey, "de-2" }, { killSwitchKey, true },
                { loggedInKey, loggedInText } },
            SettingsModel::create(QStringLiteral("de-1"), QStringLiteral("de-2"), true, loggedIn) },
        { "only the kill switch", { { killSwitchKey, true } },
            SettingsModel::create(QString(), QString(), true, std::nullopt) },
        { "selection without a date", { { configurationKey, "de-1" } },
            SettingsModel::create(QStringLiteral("de-1"), std::nullopt, false, std::nullopt) },
        { "unreadable date", { { configurationKey, "de-1" }, { loggedInKey, "yesterday" } },
            SettingsModel::create(QStringLiteral("de-1"), std::nullopt, false, std::nullopt) },
        { "only a date", { { loggedInKey, loggedInText } },
            SettingsModel::create(std::nullopt, std::nullopt, false, loggedIn) },
        { "nothing worth keeping", { { killSwitchKey, false }, { configurationKey, "" } }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporarySettings files;
        for (const auto& [key, value] : c.planted) {
            TemporarySettings::write(key, value);
        }
        // A key outside the migrated set, checked afterwards to show that the migration removes
        // only its own keys.
        TemporarySettings::write("settings/unrelated", "stays");
        {
            SettingsManager manager;
            SignalRecorder signalsSeen(&manager);
            EXPECT_EQ(manager.fetchSettingsModel(), c.expected);
            // The first fetch converts the keys and announces the change exactly once, even when
            // the result is no record.
            EXPECT_EQ(signalsSeen.take(), QStringList({ "settingsModelChanged" }));
            EXPECT_EQ(manager.fetchSettingsModel(), c.expected);
            EXPECT_TRUE(signalsSeen.take().isEmpty()) << "converted once";
        }
        for (const QString& key : { configurationKey, connectedKey, killSwitchKey, loggedInKey }) {
            EXPECT_FALSE(TemporarySettings::contains(key)) << qPrintable(key);
        }
        EXPECT_TRUE(TemporarySettings::contains("settings/unrelated"));
        // The encrypted record key exists only when the migration produced a record.
        EXPECT_EQ(TemporarySettings::contains(SettingsManager::_settingsModelKey), c.expected.has_value());
        // A fresh manager sees no plain keys, so it can return the expected value only by reading
        // what the first manager stored.
        SettingsManager reader;
        EXPECT_EQ(reader.fetchSettingsModel(), c.expected) << "stored encrypted";
    }
}

TEST(SettingsMigrationTest, NoPlainKeysLeavesTheRecordAlone)
{
    TemporarySettings files;
    {
        SettingsManager writer;
        // Stores a record through the normal path, so that no plain keys exist when the next
        // manager starts.
        writer.storeSettingsModel(SampleRecords::settings());
    }
    SettingsManager manager;
    SignalRecorder signalsSeen(&manager);
    EXPECT_EQ(manager.fetchSettingsModel(), SampleRecords::settings());
    // With no plain keys there is nothing to convert, so the fetch emits no change signal.
    EXPECT_TRUE(signalsSeen.take().isEmpty());
}

TEST(SettingsMigrationTest, PlainReviewKeysBecomeAReviewState)
{
    const QString nextText = QStringLiteral("2026-01-02T03:04:05.000Z");
    const TimePoint next = timePointFromSeconds(1767323045);
    struct Case {
        const char* name;
        Planted planted;
        int state; // 0 first, 1 second, 2 done
        std::optional<std::chrono::seconds> defaultDelay; // the time is now + this, instead of next
    };
    // State names match regardless of case, and an unknown or empty name falls back to the first
    // wait. A missing or unreadable date becomes now plus a delay that depends on the state:
    // 5184000s for the second wait and 864000s for the first.
    const Case cases[] = {
        { "done", { { reviewStateKey, "done" } }, 2, std::nullopt },
        { "DONE in capitals", { { reviewStateKey, "DONE" } }, 2, std::nullopt },
        { "Done with a date", { { reviewStateKey, "Done" }, { nextNotificationKey, nextText } }, 2, std::nullopt },
        { "second with a date", { { reviewStateKey, "waitForSecondNotification" }, { nextNotificationKey, nextText } },
            1, std::nullopt },
        { "second in lower case without a date", { { reviewStateKey, "waitforsecondnotification" } }, 1, 5184000s },
        { "first with a date", { { reviewStateKey, "waitForFirstNotification" }, { nextNotificationKey, nextText } }, 0,
            std::nullopt },
        { "unknown state", { { reviewStateKey, "later" }, { nextNotificationKey, nextText } }, 0, std::nullopt },
        { "only a date", { { nextNotificationKey, nextText } }, 0, std::nullopt },
        { "empty state, unreadable date", { { reviewStateKey, "" }, { nextNotificationKey, "soon" } }, 0, 864000s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporarySettings files;
        for (const auto& [key, value] : c.planted) {
            TemporarySettings::write(key, value);
        }
        // The default time is computed during the fetch, so it must lie between before plus the
        // delay and after plus the delay.
        const TimePoint before = currentTimePoint();
        std::optional<ReviewStateModel> migrated;
        {
            SettingsManager manager;
            SignalRecorder signalsSeen(&manager);
            migrated = manager.fetchReviewStateModel();
            EXPECT_EQ(signalsSeen.take(), QStringList({ "reviewStateModelChanged" }));
        }
        const TimePoint after = currentTimePoint();
        ASSERT_TRUE(migrated);
        const auto [state, time] = describe(*migrated);
        EXPECT_EQ(state, c.state);
        // Done carries no time to check; the other states use either the default-delay window or
        // the planted date.
        if (c.state != 2 && c.defaultDelay) {
            EXPECT_GE(time, before + *c.defaultDelay);
            EXPECT_LE(time, after + *c.defaultDelay);
        } else if (c.state != 2) {
            EXPECT_EQ(time, next);
        }
        EXPECT_FALSE(TemporarySettings::contains(reviewStateKey));
        EXPECT_FALSE(TemporarySettings::contains(nextNotificationKey));
        SettingsManager reader;
        // As with settings, the migrated review state must survive into a second manager that
        // finds no plain keys.
        EXPECT_EQ(reader.fetchReviewStateModel(), migrated) << "stored encrypted";
    }
}

TEST(SettingsMigrationTest, TableModeWithOnlySomePlainKeys)
{
    // Reading the legacy keys that are not registered must not trip the table's guard.
    ScopedSettingsManagerQA qa;
    // Only the kill switch and the review state are planted; the fetches must still succeed and
    // remove exactly these two keys.
    qa.set("settings/vpn_kill_switch", true);
    qa.set("review/state", "DONE");
    SettingsManager manager;
    std::optional<SettingsModel> settings;
    std::optional<ReviewStateModel> review;
    EXPECT_NO_THROW(settings = manager.fetchSettingsModel());
    EXPECT_NO_THROW(review = manager.fetchReviewStateModel());
    // The absent keys give nullopt selections and no date, whereas the TemporarySettings case with
    // only the kill switch expects empty QString selections.
    EXPECT_EQ(settings, SettingsModel::create(std::nullopt, std::nullopt, true, std::nullopt));
    ASSERT_TRUE(review);
    EXPECT_EQ(describe(*review).first, 2);
    EXPECT_FALSE(qa.has("settings/vpn_kill_switch"));
    EXPECT_FALSE(qa.has("review/state"));
}
