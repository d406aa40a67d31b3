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
constexpr KillSwitchPolicy::LocalNetwork closed = KillSwitchPolicy::LocalNetwork::Blocked;
constexpr KillSwitchPolicy::LocalNetwork open = KillSwitchPolicy::LocalNetwork::Allowed;

TEST_F(KillSwitchRecordTest, SavedRecordReadsBackAndIsRootOnly)
{
    QString problem;
    EXPECT_EQ(record.load(&problem).setting, Setting::Missing);
    EXPECT_TRUE(problem.isEmpty());
    const QList<IPAddress> addresses { address("192.0.2.10"), address("2001:db8::7") };
    ASSERT_TRUE(record.saveOn(addresses, 1000, closed, &problem)) << problem.toStdString();
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::On, addresses, 1000, closed }));
    EXPECT_TRUE(problem.isEmpty());

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(record.path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Replaced in one step: no temporary file stays beside it.
    EXPECT_EQ(QDir(directory).entryList(QDir::Files), QStringList({ KillSwitchRecord::fileName }));

    ASSERT_TRUE(record.saveOn({}, std::nullopt, closed, &problem));
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::On, {}, std::nullopt, closed }));
    // Off is written down, not a missing file: a table found later is lifted only then.
    ASSERT_TRUE(record.saveOff(&problem));
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::Off, {}, std::nullopt, closed }));
    EXPECT_TRUE(QFile::exists(record.path()));
    EXPECT_TRUE(record.saveOff(&problem)) << "turning off twice is no error";
}

TEST_F(KillSwitchRecordTest, LocalNetworkChoiceReadsBackAndIsWrittenOnlyWhenOn)
{
    QString problem;
    const QList<IPAddress> addresses { address("192.0.2.10") };
    ASSERT_TRUE(record.saveOn(addresses, 1000, open, &problem)) << problem.toStdString();
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::On, addresses, 1000, open }));
    EXPECT_TRUE(problem.isEmpty());
    QFile file(record.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"allowLocalNetwork\":true"));
    file.close();

    // Off, the file is what the daemon before the choice wrote: an older daemon reads it the same.
    ASSERT_TRUE(record.saveOn(addresses, 1000, closed, &problem)) << problem.toStdString();
    EXPECT_EQ(record.load(&problem), (KillSwitchRecord::Content { Setting::On, addresses, 1000, closed }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(R"({"apiAddresses":["192.0.2.10"],"clientUser":1000,"enabled":true})"));
}

TEST_F(KillSwitchRecordTest, StateDirectoryThatIsALinkIsRefused)
{
    const QString elsewhere = QDir(temporary.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, directory));
    QString problem;
    EXPECT_FALSE(record.saveOn({}, 0, closed, &problem));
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
    ::testing::Values(DamagedCase { "NotJSON", "{on", ownerOnly, { Setting::On, {}, std::nullopt, closed }, true },
        DamagedCase { "NotAnObject", "[true]", ownerOnly, { Setting::On, {}, std::nullopt, closed }, true },
        DamagedCase { "ReadableByOthers", R"({"enabled":true,"apiAddresses":["192.0.2.1"],"clientUser":1000})",
            ownerOnly | QFile::ReadOther, { Setting::On, {}, std::nullopt, closed }, true },
        DamagedCase {
            "RecordedOff", R"({"enabled":false})", ownerOnly, { Setting::Off, {}, std::nullopt, closed }, false },
        // Only addresses reach the rules, whatever the file holds.
        DamagedCase { "NonAddressesDropped",
            R"({"enabled":true,"apiAddresses":["192.0.2.1","x; flush ruleset","fe80::1%eth0",7]})", ownerOnly,
            { Setting::On, { address("192.0.2.1") }, std::nullopt, closed }, false },
        // Only a user id the kernel could have reported opens the API hosts to anyone.
        DamagedCase { "UserIsNotANumber", R"({"enabled":true,"clientUser":"0"})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        DamagedCase { "UserIsNegative", R"({"enabled":true,"clientUser":-1})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        DamagedCase { "UserIsNotWhole", R"({"enabled":true,"clientUser":1000.5})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        DamagedCase { "UserIsTheKernelsNone", R"({"enabled":true,"clientUser":4294967295})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        // A record written before the local network could be allowed keeps it closed.
        DamagedCase { "OlderRecordWithoutTheLocalNetwork",
            R"({"enabled":true,"apiAddresses":["192.0.2.1"],"clientUser":1000})", ownerOnly,
            { Setting::On, { address("192.0.2.1") }, 1000, closed }, false },
        DamagedCase { "LocalNetworkAllowed", R"({"enabled":true,"clientUser":1000,"allowLocalNetwork":true})",
            ownerOnly, { Setting::On, {}, 1000, open }, false },
        DamagedCase { "LocalNetworkNotAllowed", R"({"enabled":true,"allowLocalNetwork":false})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        // Only a boolean true opens it.
        DamagedCase { "LocalNetworkAsText", R"({"enabled":true,"allowLocalNetwork":"true"})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        DamagedCase { "LocalNetworkAsNumber", R"({"enabled":true,"allowLocalNetwork":1})", ownerOnly,
            { Setting::On, {}, std::nullopt, closed }, false },
        // Off is off, whatever else the record says.
        DamagedCase { "OffWithTheLocalNetwork", R"({"enabled":false,"allowLocalNetwork":true})", ownerOnly,
            { Setting::Off, {}, std::nullopt, closed }, false },
        DamagedCase { "UserKept", R"({"enabled":true,"clientUser":4294967294})", ownerOnly,
            { Setting::On, {}, 4294967294u, closed }, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
