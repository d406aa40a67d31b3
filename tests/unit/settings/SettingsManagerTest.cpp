/*
 * Tests the key and value API of SettingsManager on its two backends: the settings file, and the
 * in-memory SettingsManagerQA table that ScopedSettingsManagerQA switches on for its scope. The
 * parameterised fixture runs the shared tests once per backend and notes where they differ.
 * File-only tests cover default values for absent keys and the file's owner-only permissions.
 * Table tests cover registration: reading a key that was never set through the table throws
 * std::runtime_error after logging a critical message, which a temporary message handler captures.
 */
#include "core/SettingsManager.h"
#include "ScopedSettingsManagerQA.h"
#include "TemporarySettings.h"
#include "core/SettingsManagerQA.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QStringList criticalMessages;

// Keeps only critical messages, so the exact text can be compared; other message types are dropped
// while the handler is installed.
void captureCritical(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg) {
        criticalMessages.append(message);
    }
}

// Runs each test once on the settings file and once on the in-memory table.
class SettingsManagerTest : public ::testing::TestWithParam<bool> {
protected:
    // With parameter true the table is switched on for the whole test, and it is switched off
    // again when the fixture is destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(m_files.isValid());
        if (GetParam()) {
            m_qa.emplace();
        }
    }

    bool qaMode() const { return GetParam(); }

    TemporarySettings m_files;
    std::optional<ScopedSettingsManagerQA> m_qa;
};

} // namespace

TEST_P(SettingsManagerTest, TypedValuesReadBack)
{
    SettingsManager store;
    // A date-time with no zone and one in UTC, both with milliseconds, to check that each
    // round-trips exactly.
    const QDateTime local = QDateTime::fromString("2024-02-29T23:59:58.123", Qt::ISODateWithMs);
    const QDateTime utc = QDateTime::fromString("2024-02-29T23:59:58.456Z", Qt::ISODateWithMs);
    ASSERT_TRUE(local.isValid());
    store.setString("s", "Grüße, \"quoted\"; =");
    // The length is passed explicitly because the data has a zero byte, which would otherwise end
    // it.
    store.setByteArray("b", QByteArray("\x00\x01\xff=", 4));
    store.setBool("t", true);
    store.setBool("f", false);
    store.setInt("i", -42);
    store.setDateTime("local", local);
    store.setDateTime("utc", utc);
    store.setVariant("v", QVariant(7));
    store.sync();

    SettingsManager fresh;
    EXPECT_EQ(fresh.getString("s"), "Grüße, \"quoted\"; =");
    EXPECT_EQ(fresh.getByteArray("b"), QByteArray("\x00\x01\xff=", 4));
    EXPECT_TRUE(fresh.getBool("t"));
    EXPECT_FALSE(fresh.getBool("f"));
    // A stored false still counts as a present key.
    EXPECT_TRUE(fresh.hasKey("f"));
    EXPECT_EQ(fresh.getInt("i"), -42);
    EXPECT_EQ(fresh.getDateTime("local"), local) << "to the millisecond";
    EXPECT_EQ(fresh.getDateTime("local").time().msec(), 123);
    EXPECT_EQ(fresh.getDateTime("utc"), utc);
    // The date-time is kept as ISO text with milliseconds and Z, so reading it as a string gives
    // that text.
    EXPECT_EQ(fresh.getString("utc"), "2024-02-29T23:59:58.456Z") << "stored as ISO text";
    EXPECT_EQ(fresh.getInt("v"), 7);
}

TEST_P(SettingsManagerTest, RemoveKeysByPrefix)
{
    SettingsManager store;
    // Includes keys that share the prefix without a slash and one that differs only in letter
    // case.
    for (const char* key : { "settings/configuration", "settings/vpn_kill_switch", "settings", "settingsOther",
             "review/state", "Settings/configuration" }) {
        store.setString(key, "x");
    }
    store.removeKeys("settings");
    EXPECT_FALSE(store.hasKey("settings/configuration"));
    EXPECT_FALSE(store.hasKey("settings/vpn_kill_switch"));
    EXPECT_FALSE(store.hasKey("settings"));
    EXPECT_TRUE(store.hasKey("review/state"));
    // The file removes a key and its group; the table removes every key with that beginning
    // (letter case counts in both).
    EXPECT_EQ(store.hasKey("settingsOther"), !qaMode());
    EXPECT_TRUE(store.hasKey("Settings/configuration"));
}

INSTANTIATE_TEST_SUITE_P(FileAndTable, SettingsManagerTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "QA" : "File"; });

TEST(SettingsManagerFileTest, AbsentKeysReadAsDefaults)
{
    TemporarySettings files;
    SettingsManager store;
    EXPECT_FALSE(store.hasKey("missing"));
    // Every getter falls back to an empty or zero value for an absent key.
    EXPECT_FALSE(store.getVariant("missing").isValid());
    EXPECT_TRUE(store.getString("missing").isEmpty());
    EXPECT_TRUE(store.getByteArray("missing").isEmpty());
    EXPECT_FALSE(store.getBool("missing"));
    EXPECT_EQ(store.getInt("missing"), 0);
    EXPECT_FALSE(store.getDateTime("missing").isValid());
    // Text that does not parse as a date reads as an invalid date-time.
    store.setString("date", "not a date");
    EXPECT_FALSE(store.getDateTime("date").isValid());
}

TEST(SettingsManagerFileTest, FileIsTheUsersLumenharborFileAndPrivate)
{
    TemporarySettings files;
    {
        SettingsManager store;
        EXPECT_EQ(store.fileName(), files.filePath());
        store.setString("k", "v");
    }
    const QFileInfo info(files.filePath());
    ASSERT_TRUE(info.exists());
    // No group or other permission bits may be set on a file the manager created.
    EXPECT_EQ(info.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    EXPECT_EQ(TemporarySettings::read("k").toString(), "v");

    // An existing file that others could read is made private.
    ASSERT_TRUE(QFile::setPermissions(files.filePath(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    SettingsManager again;
    again.setString("k", "w");
    again.sync();
    EXPECT_FALSE(QFileInfo(files.filePath()).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(TemporarySettings::read("k").toString(), "w");
}

TEST(SettingsManagerQATest, RegisteredAndUnregisteredKeys)
{
    TemporarySettings files;
    ScopedSettingsManagerQA qa;
    SettingsManager store;

    // setEmpty registers a key with no value: it exists, reads as an empty string and as an
    // invalid variant.
    SettingsManagerQA::setEmpty("k");
    EXPECT_TRUE(store.hasKey("k"));
    EXPECT_TRUE(store.getString("k").isEmpty());
    EXPECT_FALSE(store.getVariant("k").isValid());

    SettingsManagerQA::setDateTime("d", QDateTime::fromString("2024-01-02T03:04:05.678Z", Qt::ISODateWithMs));
    // The table holds the date-time as the same ISO text the store writes.
    EXPECT_EQ(SettingsManagerQA::values.value("d"), QVariant("2024-01-02T03:04:05.678Z"))
        << "encoded as the store does";
    EXPECT_EQ(store.getDateTime("d").time().msec(), 678);
    SettingsManagerQA::setInt("i", 5);
    SettingsManagerQA::setBool("b", true);
    SettingsManagerQA::setByteArray("a", "bytes");
    SettingsManagerQA::setString("s", "text");
    EXPECT_EQ(store.getInt("i"), 5);
    EXPECT_TRUE(store.getBool("b"));
    EXPECT_EQ(store.getByteArray("a"), "bytes");
    EXPECT_EQ(store.getString("s"), "text");
    SettingsManagerQA::remove("s");
    EXPECT_FALSE(store.hasKey("s"));

    criticalMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureCritical);
    bool thrown = false;
    // Reading an unregistered key throws with this message, after a critical log line that names
    // the key.
    try {
        store.getString("never-registered");
    } catch (const std::runtime_error& error) {
        thrown = true;
        EXPECT_STREQ(error.what(), "attempt to use unregistered setting");
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(criticalMessages, QStringList({ "QA: Setting 'never-registered' is not registered" }));
    // remove() unregisters the key, so any later read throws again.
    EXPECT_THROW(store.getDateTime("s"), std::runtime_error) << "removed keys are unregistered again";
    // hasKey may be asked about any key without throwing.
    EXPECT_NO_THROW(store.hasKey("never-registered"));

    // The table never reaches the file.
    store.setString("written", "x");
    // Even after sync, values set in table mode stay out of the file.
    store.sync();
    EXPECT_FALSE(TemporarySettings::contains("written"));

    // clear() empties the table but leaves table mode on.
    SettingsManagerQA::clear();
    EXPECT_TRUE(SettingsManagerQA::enabled);
    EXPECT_FALSE(store.hasKey("k"));
}

TEST(SettingsManagerQATest, EnableEmptiesTheTable)
{
    ScopedSettingsManagerQA qa;
    SettingsManagerQA::setString("k", "v");
    // enable() drops values set earlier, so a key set before it is gone.
    SettingsManagerQA::enable();
    EXPECT_TRUE(SettingsManagerQA::enabled);
    EXPECT_FALSE(SettingsManagerQA::hasKey("k"));
}
