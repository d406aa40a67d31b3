#include "LocalSocketPair.h"

#include "BuildConfig.h"
#include "ipc/LocalSocketFile.h"
#include "ipc/PeerCredentials.h"
#include "ipc/PeerPolicy.h"

#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

TEST(PeerCredentialsTest, ConnectedSocketTellsWhoIsAtTheOtherEnd)
{
    LocalSocketPair pair;
    ASSERT_TRUE(pair.isConnected());
    const std::optional<PeerCredentials> peer = PeerCredentials::of(pair.far());
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->uid(), ::geteuid());
    EXPECT_EQ(peer->gid(), ::getegid());
    EXPECT_EQ(peer->pid(), ::getpid());

    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    ASSERT_EQ(::getgroups(static_cast<int>(groups.size()), groups.data()), static_cast<int>(groups.size()));
    for (gid_t group : groups) {
        EXPECT_TRUE(peer->isInGroup(group)) << group;
    }
}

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
    EXPECT_EQ(GetParam().policy.allows(GetParam().peer), GetParam().allowed);
}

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
    const PeerPolicy rootGroup = PeerPolicy::rootAndGroup(QStringLiteral("root"));
    EXPECT_EQ(rootGroup.users(), QList<uid_t>({ 0 }));
    EXPECT_EQ(rootGroup.group(), std::optional<gid_t>(0));

    const PeerPolicy missing = PeerPolicy::rootAndGroup(QStringLiteral("no-such-group-lumenharbor-test"));
    EXPECT_EQ(missing.users(), QList<uid_t>({ 0 }));
    EXPECT_FALSE(missing.group().has_value());
    EXPECT_FALSE(PeerPolicy::rootAndGroup(QString()).group().has_value());

    EXPECT_EQ(PeerPolicy::standard().group(), PeerPolicy::groupId(QString::fromUtf8(BuildConfig::daemonGroup)));
}

namespace {

// A socket file that nobody listens on any more, as a crashed server leaves it.
bool makeStaleSocket(const QString& path)
{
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

TEST(LocalSocketFileTest, OnlyAStaleSocketIsRemoved)
{
    QTemporaryDir directory;
    const QString missing = directory.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(LocalSocketFile::isListening(missing));
    EXPECT_TRUE(LocalSocketFile::removeIfStale(missing));

    const QString stale = directory.filePath(QStringLiteral("stale"));
    ASSERT_TRUE(makeStaleSocket(stale));
    EXPECT_FALSE(LocalSocketFile::isListening(stale));
    EXPECT_TRUE(LocalSocketFile::removeIfStale(stale));
    EXPECT_FALSE(QFile::exists(stale));

    QLocalServer server;
    const QString live = directory.filePath(QStringLiteral("live"));
    ASSERT_TRUE(server.listen(live));
    EXPECT_TRUE(LocalSocketFile::isListening(live));
    EXPECT_FALSE(LocalSocketFile::removeIfStale(live));
    EXPECT_TRUE(QFile::exists(live));

    const QString regular = directory.filePath(QStringLiteral("regular"));
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(LocalSocketFile::removeIfStale(regular));
    EXPECT_TRUE(QFile::exists(regular));

    const QString link = directory.filePath(QStringLiteral("link"));
    const QString staleTarget = directory.filePath(QStringLiteral("target"));
    ASSERT_TRUE(makeStaleSocket(staleTarget));
    ASSERT_TRUE(QFile::link(staleTarget, link));
    EXPECT_FALSE(LocalSocketFile::removeIfStale(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}
