/*
 * Tests the peer checks of the local IPC layer: reading the credentials of the process at the far
 * end of a connected socket, deciding with a PeerPolicy whether those credentials are let in, and
 * probing, taking over and removing socket files in a filesystem directory. Each test builds its
 * sockets in a fresh QTemporaryDir, so tests never share a name. The policy cases are fed through
 * a parameterised suite, and so are the kinds of leftover found at a listener's path.
 */
#include "LocalSocketPair.h"

#include "BuildConfig.h"
#include "ipc/LocalSocketFile.h"
#include "ipc/PeerCredentials.h"
#include "ipc/PeerPolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

TEST(PeerCredentialsTest, ConnectedSocketTellsWhoIsAtTheOtherEnd)
{
    LocalSocketPair pair;
    ASSERT_TRUE(pair.isConnected());
    // Both ends of the pair live in this process, so the far end must report this process's own
    // effective user, group and pid.
    const std::optional<PeerCredentials> peer = PeerCredentials::of(pair.far());
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->uid(), ::geteuid());
    EXPECT_EQ(peer->gid(), ::getegid());
    EXPECT_EQ(peer->pid(), ::getpid());

    // Calling getgroups with a zero size only returns the count, which sizes the vector for the
    // second call.
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    ASSERT_EQ(::getgroups(static_cast<int>(groups.size()), groups.data()), static_cast<int>(groups.size()));
    for (gid_t group : groups) {
        EXPECT_TRUE(peer->isInGroup(group)) << group;
    }
}

// A socket that never connected has no peer, so no credentials are returned.
TEST(PeerCredentialsTest, UnconnectedSocketTellsNothing)
{
    QLocalSocket socket;
    EXPECT_FALSE(PeerCredentials::of(socket).has_value());
}

struct PolicyCase {
    const char* name;
    PeerPolicy policy;
    PeerCredentials peer;
    bool allowed;
};

class PeerPolicyTest : public ::testing::TestWithParam<PolicyCase> { };

TEST_P(PeerPolicyTest, Decides)
{
    // Each case sets up one policy and one peer and states whether they are allowed.
    EXPECT_EQ(GetParam().policy.allows(GetParam().peer), GetParam().allowed);
}

// In these cases the second credential value is matched against the policy's users and the third
// against its group. The fourth holds extra groups, which can also match the group, and the first
// never decides. Root is let in only while 0 is in the user list, and a group counts only when the
// policy names one.
INSTANTIATE_TEST_SUITE_P(Peers, PeerPolicyTest,
    ::testing::Values(PolicyCase { "Root", PeerPolicy({ 0 }, 1500), PeerCredentials(10, 0, 0, {}), true },
        PolicyCase { "PrimaryGroup", PeerPolicy({ 0 }, 1500), PeerCredentials(10, 1000, 1500, {}), true },
        PolicyCase {
            "SupplementaryGroup", PeerPolicy({ 0 }, 1500), PeerCredentials(10, 1000, 100, { 27, 1500 }), true },
        PolicyCase { "OtherGroups", PeerPolicy({ 0 }, 1500), PeerCredentials(10, 1000, 100, { 27, 1501 }), false },
        PolicyCase {
            "NoGroupConfigured", PeerPolicy({ 0 }, std::nullopt), PeerCredentials(10, 1000, 1500, { 1500 }), false },
        PolicyCase { "ListedUser", PeerPolicy({ 0, 1000 }, std::nullopt), PeerCredentials(10, 1000, 100, {}), true },
        PolicyCase { "RootNotListed", PeerPolicy({ 1000 }, std::nullopt), PeerCredentials(10, 0, 0, {}), false }),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST(PeerPolicyGroupTest, GroupNamesResolveThroughTheSystem)
{
    // The "root" group is expected to resolve to gid 0 on the system, and user 0 is always listed.
    const PeerPolicy rootGroup = PeerPolicy::rootAndGroup(QStringLiteral("root"));
    EXPECT_EQ(rootGroup.users(), QList<uid_t>({ 0 }));
    EXPECT_EQ(rootGroup.group(), std::optional<gid_t>(0));

    // A group name the system does not know, or an empty one, gives a policy with no group, but
    // user 0 still stays listed.
    const PeerPolicy missing = PeerPolicy::rootAndGroup(QStringLiteral("no-such-group-lumenharbor-test"));
    EXPECT_EQ(missing.users(), QList<uid_t>({ 0 }));
    EXPECT_FALSE(missing.group().has_value());
    EXPECT_FALSE(PeerPolicy::rootAndGroup(QString()).group().has_value());

    // The standard policy must use the group named in the build configuration.
    EXPECT_EQ(PeerPolicy::standard().group(), PeerPolicy::groupId(QString::fromUtf8(BuildConfig::daemonGroup)));
}

namespace {

// A socket file that nobody listens on any more, as a crashed server leaves it.
bool makeStaleSocket(const QString& path)
{
    // The path is copied into a zero-initialised address, so the terminating zero comes from the
    // initialisation. Binding creates the file, and once the descriptor is closed no listener
    // remains behind it.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && ::listen(descriptor, 1) == 0;
    ::close(descriptor);
    return bound;
}

} // namespace

TEST(LocalSocketFileTest, ProbeFindsTheUserOfALiveListenerOnly)
{
    QTemporaryDir directory;
    const QString missing = directory.filePath(QStringLiteral("missing"));
    // The probe answers only for a live listener: a missing path gives nothing, and so does a
    // socket file that no one listens on.
    EXPECT_EQ(LocalSocketFile::listenerUser(missing), std::nullopt);

    const QString stale = directory.filePath(QStringLiteral("stale"));
    ASSERT_TRUE(makeStaleSocket(stale));
    EXPECT_EQ(LocalSocketFile::listenerUser(stale), std::nullopt);

    QLocalServer server;
    const QString live = directory.filePath(QStringLiteral("live"));
    ASSERT_TRUE(server.listen(live));
    EXPECT_EQ(LocalSocketFile::listenerUser(live), ::geteuid());
    EXPECT_TRUE(LocalSocketFile::isListening(live));

    // A link is not followed, even to a live socket.
    const QString link = directory.filePath(QStringLiteral("link"));
    // The link points at the live socket, yet the probe must still find no listener.
    ASSERT_TRUE(QFile::link(live, link));
    EXPECT_EQ(LocalSocketFile::listenerUser(link), std::nullopt);
}

TEST(LocalSocketFileTest, ProbeOfAListenerWithAFullBacklogEndsWithoutAnswer)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("full"));
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // A backlog of 0 lets the kernel queue only as few connections as it can before it refuses
    // more.
    ASSERT_EQ(::listen(listener, 0), 0);
    // Connections that nobody accepts, until the backlog turns the next one away.
    std::vector<int> waiting;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking clients make a full backlog show as an immediate EAGAIN rather than a hang,
        // and the loop stops at the first refusal.
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(client);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    // A blocking probe would wait here for ever.
    EXPECT_EQ(LocalSocketFile::listenerUser(path, 100), std::nullopt);
    // Every client, the refused one included, was recorded in waiting so that it is closed here.
    for (const int client : waiting) {
        ::close(client);
    }
    ::close(listener);
}

// Whatever another user leaves at the name, the listener takes its place: a socket is replaced,
// anything else is moved aside intact; a link's target is never touched.
struct LeftoverCase {
    const char* name;
    // Called before the takeover to leave something at the socket path, sometimes with a target
    // file beside it in the directory.
    std::function<void(const QString& path, QTemporaryDir& directory)> leave;
    // What is expected under a moved-aside name: nothing, or the entry's kind.
    enum class Aside { Nothing, File, Link, Directory } aside;
};

class LocalSocketFileReplaceTest : public ::testing::TestWithParam<LeftoverCase> { };

TEST_P(LocalSocketFileReplaceTest, ListenerTakesTheNameOverAndGoesAgainCleanly)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("socket"));
    // The leftover is made first, and the target's content is read before the takeover so it can
    // be compared afterwards.
    GetParam().leave(path, directory);
    const QString target = directory.filePath(QStringLiteral("target"));
    QString targetContent;
    if (QFileInfo(target).isFile()) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        targetContent = QString::fromUtf8(file.readAll());
    }

    const LocalSocketFile::Takeover takeover = LocalSocketFile::listenReplacing(path, 0777);
    const LocalSocketFile::Listener& listener = takeover.listener;
    ASSERT_GE(listener.descriptor, 0) << takeover.problem.toStdString();
    struct stat status { };
    // lstat is used so that a link left at the path would not be mistaken for the socket.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0777u);
    EXPECT_EQ(LocalSocketFile::listenerUser(path), ::geteuid());

    // Beside it, only what was in the way, under the name reported.
    const QStringList beside = QDir(directory.path())
                                   .entryList(QDir::System | QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                   .filter(QStringLiteral("socket."));
    const QFileInfo aside(takeover.movedAside);
    switch (GetParam().aside) {
    case LeftoverCase::Aside::Nothing:
        EXPECT_EQ(beside, QStringList());
        EXPECT_TRUE(takeover.movedAside.isEmpty());
        break;
    case LeftoverCase::Aside::File:
    case LeftoverCase::Aside::Link:
    case LeftoverCase::Aside::Directory:
        // Exactly one entry must be beside the socket, and it must be the one named in the
        // takeover result.
        ASSERT_EQ(beside, QStringList({ aside.fileName() }));
        EXPECT_TRUE(aside.fileName().startsWith(QStringLiteral("socket.moved-")));
        EXPECT_EQ(aside.isSymLink(), GetParam().aside == LeftoverCase::Aside::Link);
        // isDir follows links, so a link to a directory is excluded before the entry is counted as
        // a directory.
        EXPECT_EQ(aside.isDir() && !aside.isSymLink(), GetParam().aside == LeftoverCase::Aside::Directory);
        break;
    }
    if (GetParam().aside == LeftoverCase::Aside::File) {
        QFile file(takeover.movedAside);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("left here"));
    }
    if (QByteArray(GetParam().name) == "DirectoryWithAFile") {
        EXPECT_EQ(QDir(takeover.movedAside).entryList(QDir::Files), QStringList({ QStringLiteral("kept") }));
    }

    // The target of a link is as it was.
    if (!targetContent.isNull()) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), targetContent);
    }
    // Moving a dangling link aside must not create its target.
    if (QByteArray(GetParam().name) == "DanglingLink") {
        EXPECT_FALSE(QFileInfo::exists(target));
    }

    ::close(listener.descriptor);
    // The descriptor is closed before remove, and the listener is still passed in to say which
    // socket to delete.
    LocalSocketFile::remove(path, listener);
    EXPECT_FALSE(QFileInfo::exists(path));
    // exists follows links, so isSymLink is checked as well to catch a dangling link left at the
    // path.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

// Each case's name becomes its test name. The cases are an empty path, a socket without a
// listener, and a regular file. Then come links that are dangling or point to a file, and
// directories that are empty or hold a file.
INSTANTIATE_TEST_SUITE_P(Leftovers, LocalSocketFileReplaceTest,
    ::testing::Values(LeftoverCase { "Nothing", [](const QString&, QTemporaryDir&) {}, LeftoverCase::Aside::Nothing },
        LeftoverCase { "StaleSocket", [](const QString& path, QTemporaryDir&) { ASSERT_TRUE(makeStaleSocket(path)); },
            LeftoverCase::Aside::Nothing },
        LeftoverCase { "RegularFile",
            [](const QString& path, QTemporaryDir&) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("left here");
            },
            LeftoverCase::Aside::File },
        LeftoverCase { "DanglingLink",
            [](const QString& path, QTemporaryDir& directory) {
                ASSERT_TRUE(QFile::link(directory.filePath(QStringLiteral("target")), path));
            },
            LeftoverCase::Aside::Link },
        LeftoverCase { "LinkToAFile",
            [](const QString& path, QTemporaryDir& directory) {
                QFile file(directory.filePath(QStringLiteral("target")));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("precious");
                ASSERT_TRUE(QFile::link(file.fileName(), path));
            },
            LeftoverCase::Aside::Link },
        LeftoverCase { "EmptyDirectory", [](const QString& path, QTemporaryDir&) { ASSERT_TRUE(QDir().mkdir(path)); },
            LeftoverCase::Aside::Directory },
        LeftoverCase { "DirectoryWithAFile",
            [](const QString& path, QTemporaryDir&) {
                ASSERT_TRUE(QDir().mkdir(path));
                QFile file(QDir(path).filePath(QStringLiteral("kept")));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            LeftoverCase::Aside::Directory }),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

TEST(LocalSocketFileTest, RemoveLeavesAnEntryThatIsNotItsSocket)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("socket"));
    const LocalSocketFile::Listener listener = LocalSocketFile::listenReplacing(path, 0700).listener;
    ASSERT_GE(listener.descriptor, 0);
    ::close(listener.descriptor);
    // Another socket has taken the name meanwhile (ours still exists elsewhere): it stays.
    const QString moved = path + QStringLiteral(".moved");
    // Our socket file is renamed away and a different socket is bound at the old path, so the name
    // no longer refers to the listener's socket.
    ASSERT_TRUE(QFile::rename(path, moved));
    ASSERT_TRUE(makeStaleSocket(path));
    // remove must leave the socket it did not create, and it must not look for ours under its new
    // name either.
    LocalSocketFile::remove(path, listener);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(moved));
}
