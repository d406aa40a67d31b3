// Another local user squats the daemon's shared socket name in /tmp before the daemon starts. Runs
// in mount namespaces of its own with empty /tmp and /run (tests/support/private-tmp.sh --run), so
// the daemon and the clients use their installed places without touching the machine's.
#include "SimulatedDaemon.h"
#include "TestPaths.h"
#include "UnitCapabilities.h"

#include "ipc/DaemonConnection.h"
#include "ipc/DaemonSocketPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
// The daemon's user when it does not run as root.
constexpr uid_t daemonUser = 65533;

// How the daemon is started: as root with every capability, as root with no capabilities but the
// unit's bounding set (as the service manager starts it), or as another user than the squatter.
enum class Runner { Root, RootWithTheUnitsCapabilities, AnotherUser };

struct SquatCase {
    const char* name;
    // Run by `nobody` through sh, with the shared name as $1.
    const char* squat;
    Runner runner;
    // Whether the daemon is expected to take the shared name over (moving the squat aside).
    bool takesSharedName;
};

QStringList launcherFor(Runner runner)
{
    switch (runner) {
    case Runner::Root:
        return {};
    case Runner::RootWithTheUnitsCapabilities:
        return UnitCapabilities::launcher();
    case Runner::AnotherUser:
        return { QStringLiteral("setpriv"), QStringLiteral("--reuid"), QString::number(daemonUser),
            QStringLiteral("--regid"), QString::number(daemonUser), QStringLiteral("--clear-groups"),
            QStringLiteral("--") };
    }
    return {};
}

// The owner of the entry itself, a link included.
std::optional<uid_t> ownerOf(const QString& path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return status.st_uid;
}

bool runAsNobody(const char* script, const QString& path)
{
    return QProcess::execute(QStringLiteral("setpriv"),
               { QStringLiteral("--reuid"), QString::number(nobody), QStringLiteral("--regid"), QString::number(nobody),
                   QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
                   QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("sh"), path })
        == 0;
}

bool isSocket(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

QStringList movedAside(const QString& sharedName)
{
    const QFileInfo shared(sharedName);
    return QDir(shared.path())
        .entryList({ shared.fileName() + QStringLiteral(".moved-*") },
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool servedAt(const DaemonSocketPlace& place, uid_t daemonUid)
{
    DaemonConnection client(place, daemonUid, nullptr);
    return QTest::qWaitFor([&client] { return client.isConnected(); }, 15000);
}

} // namespace

class DaemonSocketSquatTest : public ::testing::TestWithParam<SquatCase> {
protected:
    void SetUp() override
    {
        // The installed places are only this test's own inside its private mounts.
        ASSERT_EQ(qgetenv("LUMENHARBOR_PRIVATE_RUN"), QByteArray("1")) << "run through ctest (private /tmp and /run)";
        ASSERT_EQ(::geteuid(), 0u);
    }
};

TEST_P(DaemonSocketSquatTest, DaemonStartsAndServesWhateverIsAtTheSharedName)
{
    if (GetParam().runner == Runner::RootWithTheUnitsCapabilities) {
        ASSERT_TRUE(UnitCapabilities::kept().contains(QStringLiteral("+net_admin"))) << "the unit in the build tree";
    }
    // The installed daemon's directory and shared name, with a suffix of this test's.
    SimulatedDaemon daemon(
        { QStringLiteral("--socket-directory"), DaemonSocketPlace::defaultDirectory }, launcherFor(GetParam().runner));
    const DaemonSocketPlace installed(daemon.nameSuffix());
    uid_t daemonUid = 0;
    if (GetParam().runner == Runner::AnotherUser) {
        // As a service manager would make them for a daemon of that user.
        daemonUid = daemonUser;
        for (const QString& directory : { DaemonSocketPlace::defaultDirectory, daemon.logDirectory() }) {
            QDir().mkdir(directory);
            ASSERT_EQ(::chown(QFile::encodeName(directory).constData(), daemonUser, daemonUser), 0);
        }
    }
    ASSERT_TRUE(runAsNobody(GetParam().squat, installed.sharedSocketName()));
    const QFileInfo squat(installed.sharedSocketName());
    const bool squatIsDirectory = squat.isDir() && !squat.isSymLink();
    const bool squatIsLink = squat.isSymLink();
    ASSERT_EQ(ownerOf(installed.sharedSocketName()), nobody);

    ASSERT_TRUE(daemon.start()) << daemon.output().toStdString();
    // A client of this version finds the daemon in its directory.
    EXPECT_TRUE(servedAt(installed, daemonUid)) << daemon.output().toStdString();
    EXPECT_TRUE(isSocket(installed.socketName()));

    const QStringList aside = movedAside(installed.sharedSocketName());
    if (GetParam().takesSharedName) {
        // A client of an earlier version, which knows only the shared name, is served there too.
        EXPECT_TRUE(isSocket(installed.sharedSocketName()));
        EXPECT_TRUE(servedAt(DaemonSocketPlace(daemon.nameSuffix(), QStringLiteral("/nonexistent")), daemonUid))
            << daemon.output().toStdString();
        // What nobody left is kept, aside, as it was.
        ASSERT_EQ(aside.size(), 1) << daemon.output().toStdString();
        const QFileInfo kept(QStringLiteral("/tmp/") + aside.constFirst());
        EXPECT_EQ(ownerOf(kept.filePath()), nobody);
        EXPECT_EQ(kept.isDir() && !kept.isSymLink(), squatIsDirectory);
        EXPECT_EQ(kept.isSymLink(), squatIsLink);
        if (QByteArray(GetParam().squat).contains("kept")) {
            EXPECT_EQ(QDir(kept.filePath()).entryList(QDir::Files), QStringList({ QStringLiteral("kept") }));
        }
        EXPECT_TRUE(daemon.output().contains("aside to")) << daemon.output().toStdString();
    } else {
        // A daemon that is neither root nor the squatter cannot move another user's entry in the
        // sticky /tmp: it says so and serves in its directory all the same.
        EXPECT_TRUE(aside.isEmpty());
        EXPECT_FALSE(isSocket(installed.sharedSocketName()));
        EXPECT_EQ(ownerOf(installed.sharedSocketName()), nobody);
        EXPECT_TRUE(daemon.output().contains("Cannot listen on " + installed.sharedSocketName().toUtf8()))
            << daemon.output().toStdString();
    }

    EXPECT_EQ(daemon.stop(), 0) << daemon.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed.socketName()));
    for (const QString& name : aside) {
        QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), QStringLiteral("/tmp/") + name });
    }
    QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), installed.sharedSocketName() });
}

INSTANTIATE_TEST_SUITE_P(Squats, DaemonSocketSquatTest,
    ::testing::Values(SquatCase { "EmptyDirectory", "mkdir \"$1\"", Runner::Root, true },
        SquatCase { "DirectoryWithAFileUnderTheUnitsCapabilities", "mkdir -m 0700 \"$1\" && : >\"$1/kept\"",
            Runner::RootWithTheUnitsCapabilities, true },
        SquatCase {
            "RegularFileUnderTheUnitsCapabilities", "echo mine >\"$1\"", Runner::RootWithTheUnitsCapabilities, true },
        SquatCase {
            "LinkUnderTheUnitsCapabilities", "ln -s /etc/hostname \"$1\"", Runner::RootWithTheUnitsCapabilities, true },
        SquatCase { "DirectoryForADaemonOfAnotherUser", "mkdir \"$1\"", Runner::AnotherUser, false }),
    [](const ::testing::TestParamInfo<SquatCase>& info) { return std::string(info.param.name); });
