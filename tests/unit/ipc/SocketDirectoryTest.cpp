// Where a client looks for the daemon: the daemon's own directory only when nobody but root or the
// daemon's user can put a name there, and the shared name in /tmp otherwise.
#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonSocketPlace.h"
#include "ipc/SocketDirectoryCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

using Verdict = SocketDirectoryCheck::Verdict;

// The socket directory a case prepares, with the daemon's socket listening inside when it is a
// directory at all.
struct Layout {
    QTemporaryDir root;
    QString directory() const { return root.filePath(QStringLiteral("sockets")); }
    QString realDirectory() const { return root.filePath(QStringLiteral("real")); }
};

bool makeDirectory(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chown(name.constData(), owner, static_cast<gid_t>(-1)) == 0
        && ::chmod(name.constData(), mode) == 0;
}

// A socket file that nobody listens on any more, as a crashed daemon leaves it.
bool makeStaleSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(descriptor);
    return bound;
}

enum class Reached { OwnDirectory, SharedName };

struct DirectoryCase {
    const char* name;
    // Prepares layout.directory(); false if that failed.
    std::function<bool(const Layout& layout)> prepare;
    // The user the client expects the daemon to run as; 0 stands for this test's own user.
    uid_t daemonUid;
    Verdict verdict;
    Reached reached;
    // Whether a daemon listens in the prepared directory (when there is one).
    bool listening = true;
};

class SocketDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {
protected:
    void SetUp() override
    {
        // Giving a directory to another user needs root.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "changing a directory's owner needs root";
        }
    }

    static DaemonSocketPlace placeIn(const QString& directory)
    {
        static int counter = 0;
        return DaemonSocketPlace(
            QStringLiteral(".dir-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter), directory);
    }
};

} // namespace

TEST_P(SocketDirectoryTest, DirectoryIsUsedOnlyWhenNobodyElseCanAddToIt)
{
    Layout layout;
    ASSERT_TRUE(GetParam().prepare(layout));
    const uid_t daemonUid = GetParam().daemonUid == 0 ? ::geteuid() : GetParam().daemonUid;
    EXPECT_EQ(SocketDirectoryCheck::check(layout.directory(), daemonUid), GetParam().verdict);

    // A daemon listens at both names; which one the client reaches first shows where it looked.
    const DaemonSocketPlace place = placeIn(layout.directory());
    QLocalServer own;
    const QFileInfo directory(layout.directory());
    if (directory.isDir()) {
        if (GetParam().listening) {
            ASSERT_TRUE(own.listen(place.socketName())) << own.errorString().toStdString();
        } else {
            ASSERT_TRUE(makeStaleSocket(place.socketName()));
        }
    }
    QLocalServer shared;
    ASSERT_TRUE(shared.listen(place.sharedSocketName())) << shared.errorString().toStdString();

    ClientEndpoint client(place, daemonUid, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.hasPendingConnections() || shared.hasPendingConnections(); }, 5000));
    EXPECT_EQ(own.hasPendingConnections() ? Reached::OwnDirectory : Reached::SharedName, GetParam().reached);
    EXPECT_FALSE(own.hasPendingConnections() && shared.hasPendingConnections());

    shared.close();
    QFile::remove(place.sharedSocketName());
}

INSTANTIATE_TEST_SUITE_P(Directories, SocketDirectoryTest,
    ::testing::Values(DirectoryCase { "OfRoot", [](const Layout& l) { return makeDirectory(l.directory(), 0755, 0); },
                          0, Verdict::Trusted, Reached::OwnDirectory },
        DirectoryCase { "OfTheDaemonsUser", [](const Layout& l) { return makeDirectory(l.directory(), 0755, nobody); },
            nobody, Verdict::Trusted, Reached::OwnDirectory },
        DirectoryCase { "OfAnotherUser", [](const Layout& l) { return makeDirectory(l.directory(), 0755, nobody); }, 0,
            Verdict::ForeignOwner, Reached::SharedName },
        DirectoryCase { "GroupWritable", [](const Layout& l) { return makeDirectory(l.directory(), 0775, 0); }, 0,
            Verdict::WritableByOthers, Reached::SharedName },
        DirectoryCase { "WorldWritableAndSticky",
            [](const Layout& l) { return makeDirectory(l.directory(), 01777, 0); }, 0, Verdict::WritableByOthers,
            Reached::SharedName },
        DirectoryCase { "LinkToADirectoryOfRoot",
            [](const Layout& l) {
                return makeDirectory(l.realDirectory(), 0755, 0) && QFile::link(l.realDirectory(), l.directory());
            },
            0, Verdict::NotADirectory, Reached::SharedName },
        DirectoryCase { "AFile",
            [](const Layout& l) {
                QFile file(l.directory());
                return file.open(QIODevice::WriteOnly);
            },
            0, Verdict::NotADirectory, Reached::SharedName },
        DirectoryCase { "Missing", [](const Layout&) { return true; }, 0, Verdict::Missing, Reached::SharedName },
        // An older daemon serves only the shared name, and a newer one that crashed left its socket.
        DirectoryCase { "OfRootWithNobodyListening",
            [](const Layout& l) { return makeDirectory(l.directory(), 0755, 0); }, 0, Verdict::Trusted,
            Reached::SharedName, false }),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });

TEST(DaemonSocketPlaceTest, SuffixAppliesToBothNames)
{
    const DaemonSocketPlace installed(QStringLiteral("-dev"));
    EXPECT_EQ(installed.socketName(), QStringLiteral("/run/lumenharbor/lumenharbord-dev"));
    EXPECT_EQ(installed.sharedSocketName(), QStringLiteral("/tmp/com.lumenharbor.lumenharbord-dev"));
    EXPECT_EQ(ClientEndpoint::socketName(QStringLiteral("-dev")), installed.sharedSocketName());
    const DaemonSocketPlace own(QStringLiteral(".x"), QStringLiteral("/srv/s"));
    EXPECT_EQ(own.socketName(), QStringLiteral("/srv/s/lumenharbord.x"));
}
