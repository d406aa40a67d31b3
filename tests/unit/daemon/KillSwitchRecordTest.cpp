// The kill switch's record in the state directory: what a restarted daemon reads back.
#include "firewall/KillSwitchRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class KillSwitchRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    void write(const QByteArray& content, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QDir().mkpath(directory);
        QFile file(record.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    QTemporaryDir temporary;
    const QString directory = QDir(temporary.path()).filePath(QStringLiteral("state"));
    const KillSwitchRecord record { directory };
};

IPAddress address(const char* text)
{
    return *IPAddress::parse(QString::fromLatin1(text));
}

using Setting = KillSwitchRecord::Setting;

TEST_F(KillSwitchRecordTest, SavedRecordReadsBackAndIsRootOnly)
{
    QString problem;
    EXPECT_EQ(record.load(&problem).setting, Setting::Missing);
    EXPECT_TRUE(problem.isEmpty());
    const QList<IPAddress> addresses { address("192.0.2.10"), address("2001:db8::7") };
    ASSERT_TRUE(record.saveOn(addresses, 1000, &problem)) << problem.toStdString();
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::On, addresses, 1000 }));
    EXPECT_TRUE(problem.isEmpty());

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(record.path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Replaced in one step: no temporary file stays beside it.
    EXPECT_EQ(QDir(directory).entryList(QDir::Files), QStringList({ KillSwitchRecord::fileName }));

    ASSERT_TRUE(record.saveOn({}, std::nullopt, &problem));
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::On, {}, std::nullopt }));
    // Off is written down, not a missing file: a table found later is lifted only then.
    ASSERT_TRUE(record.saveOff(&problem));
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::Off, {}, std::nullopt }));
    EXPECT_TRUE(QFile::exists(record.path()));
    EXPECT_TRUE(record.saveOff(&problem)) << "turning off twice is no error";
}

TEST_F(KillSwitchRecordTest, StateDirectoryThatIsALinkIsRefused)
{
    const QString elsewhere = QDir(temporary.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, directory));
    QString problem;
    EXPECT_FALSE(record.saveOn({}, 0, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A record that is there but not as the daemon wrote it: the user asked for the switch, so it stays
// on (with no API host) rather than opening the way.
struct DamagedCase {
    const char* name;
    QByteArray content;
    QFile::Permissions permissions;
    KillSwitchRecord::Content expected;
    bool problem;
};

class KillSwitchRecordDamageTest : public KillSwitchRecordTest, public ::testing::WithParamInterface<DamagedCase> { };

TEST_P(KillSwitchRecordDamageTest, ReadsAsExpected)
{
    const DamagedCase& c = GetParam();
    write(c.content, c.permissions);
    QString problem;
    EXPECT_EQ(record.load(&problem), c.expected);
    EXPECT_EQ(!problem.isEmpty(), c.problem) << problem.toStdString();
}

const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

INSTANTIATE_TEST_SUITE_P(Cases, KillSwitchRecordDamageTest,
    ::testing::Values(DamagedCase { "NotJSON", "{on", ownerOnly, { Setting::On, {}, std::nullopt }, true },
        DamagedCase { "NotAnObject", "[true]", ownerOnly, { Setting::On, {}, std::nullopt }, true },
        DamagedCase { "ReadableByOthers", R"({"enabled":true,"apiAddresses":["192.0.2.1"],"clientUser":1000})",
            ownerOnly | QFile::ReadOther, { Setting::On, {}, std::nullopt }, true },
        DamagedCase { "RecordedOff", R"({"enabled":false})", ownerOnly, { Setting::Off, {}, std::nullopt }, false },
        // Only addresses reach the rules, whatever the file holds.
        DamagedCase { "NonAddressesDropped",
            R"({"enabled":true,"apiAddresses":["192.0.2.1","x; flush ruleset","fe80::1%eth0",7]})", ownerOnly,
            { Setting::On, { address("192.0.2.1") }, std::nullopt }, false },
        // Only a user id the kernel could have reported opens the API hosts to anyone.
        DamagedCase { "UserIsNotANumber", R"({"enabled":true,"clientUser":"0"})", ownerOnly,
            { Setting::On, {}, std::nullopt }, false },
        DamagedCase { "UserIsNegative", R"({"enabled":true,"clientUser":-1})", ownerOnly,
            { Setting::On, {}, std::nullopt }, false },
        DamagedCase { "UserIsNotWhole", R"({"enabled":true,"clientUser":1000.5})", ownerOnly,
            { Setting::On, {}, std::nullopt }, false },
        DamagedCase { "UserIsTheKernelsNone", R"({"enabled":true,"clientUser":4294967295})", ownerOnly,
            { Setting::On, {}, std::nullopt }, false },
        DamagedCase { "UserKept", R"({"enabled":true,"clientUser":4294967294})", ownerOnly,
            { Setting::On, {}, 4294967294u }, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
