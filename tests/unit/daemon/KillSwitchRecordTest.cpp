// The kill switch's record in the state directory: what a restarted daemon reads back.
#include "firewall/KillSwitchRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(KillSwitchRecordTest, SavedRecordReadsBackAndIsRootOnly)
{
    QString problem;
    EXPECT_EQ(record.load(&problem), std::nullopt);
    ASSERT_TRUE(record.save({ QStringLiteral("192.0.2.10"), QStringLiteral("2001:db8::7") }, &problem))
        << problem.toStdString();
    EXPECT_EQ(record.load(&problem), QStringList({ "192.0.2.10", "2001:db8::7" }));
    EXPECT_TRUE(problem.isEmpty());

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(record.path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Replaced in one step: no temporary file stays beside it.
    EXPECT_EQ(QDir(directory).entryList(QDir::Files), QStringList({ KillSwitchRecord::fileName }));

    ASSERT_TRUE(record.save({}, &problem));
    EXPECT_EQ(record.load(&problem), QStringList());
    ASSERT_TRUE(record.clear(&problem));
    EXPECT_EQ(record.load(&problem), std::nullopt);
    EXPECT_TRUE(record.clear(&problem)) << "clearing twice is no error";
}

TEST_F(KillSwitchRecordTest, StateDirectoryThatIsALinkIsRefused)
{
    const QString elsewhere = QDir(temporary.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, directory));
    QString problem;
    EXPECT_FALSE(record.save({}, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A record that is there but not as the daemon wrote it: the user asked for the switch, so it stays
// on (with no API host) rather than opening the way.
struct DamagedCase {
    const char* name;
    QByteArray content;
    QFile::Permissions permissions;
    std::optional<QStringList> expected;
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
    ::testing::Values(DamagedCase { "NotJSON", "{on", ownerOnly, QStringList(), true },
        DamagedCase { "NotAnObject", "[true]", ownerOnly, QStringList(), true },
        DamagedCase { "ReadableByOthers", R"({"enabled":true,"apiAddresses":["192.0.2.1"]})",
            ownerOnly | QFile::ReadOther, QStringList(), true },
        DamagedCase { "RecordedOff", R"({"enabled":false})", ownerOnly, std::nullopt, false },
        // Only addresses reach the rules, whatever the file holds.
        DamagedCase { "NonAddressesDropped",
            R"({"enabled":true,"apiAddresses":["192.0.2.1","x; flush ruleset","fe80::1%eth0",7]})", ownerOnly,
            QStringList({ "192.0.2.1" }), false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
