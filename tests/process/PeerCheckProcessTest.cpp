// Peers of other users, run through setpriv; needs root to switch users.
#include "SimulatedDaemon.h"
#include "TestPaths.h"

#include "BuildConfig.h"
#include "ipc/ApplicationController.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr const char* nobody = "65534";
constexpr const char* nogroup = "65534";
constexpr const char* otherGroup = "65533";

// Builds setpriv's arguments: the credential flags, then "--" to end setpriv's options, then the
// Python peer script with the socket and provider id, and the scenario words last. For example,
// the credentials { --reuid, 65534, --regid, 65533, --clear-groups } with the scenario { hello }
// end in "--provider <id> hello".
QStringList asUser(const QStringList& credentials, const QString& socketName, const QStringList& scenario)
{
    return credentials
        + QStringList { QStringLiteral("--"), TestPaths::python(),
              TestPaths::sourceDir() + QStringLiteral("/tests/tools/daemon_peer.py"), QStringLiteral("--socket"),
              socketName, QStringLiteral("--provider"), QString::fromLatin1(BuildConfig::providerId) }
    + scenario;
}

// Runs a peer as another user while this process's event loop keeps serving.
QByteArray runPeerAs(const QStringList& credentials, const QString& socketName, const QStringList& scenario)
{
    QProcess peer;
    peer.start(QStringLiteral("setpriv"), asUser(credentials, socketName, scenario));
    // qWaitFor keeps this process's event loop turning, so a controller served here can accept and
    // answer the peer while it runs; a blocking wait would stall it.
    if (!QTest::qWaitFor([&peer] { return peer.state() == QProcess::NotRunning; }, 60000)) {
        // After 60 seconds the peer is killed, but whatever it printed is still returned, so the
        // caller's check fails with that output shown.
        peer.kill();
        peer.waitForFinished();
    }
    // Both streams are joined; callers only look for a marker such as READY, FORBIDDEN or EOF
    // anywhere in the text.
    return peer.readAllStandardOutput() + peer.readAllStandardError();
}

class OtherUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setpriv can only switch to other ids with an effective uid of 0, so every test of this
        // fixture is skipped otherwise.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "switching users needs root";
        }
    }
};

} // namespace

// One peer: the name used as the test's suffix, setpriv's credential flags, and the marker its
// output must contain.
struct DaemonPeerCase {
    const char* name;
    QStringList credentials;
    const char* expected;
};

class DaemonPolicyTest : public OtherUserTest, public ::testing::WithParamInterface<DaemonPeerCase> { };

TEST_P(DaemonPolicyTest, ServesRootAndGroupMembersOnly)
{
    // PrimaryGroupMember and SupplementaryGroupMember carry nogroup, as the real gid or as the
    // only supplementary group, and expect READY; OtherUser has neither and expects FORBIDDEN.
    SimulatedDaemon daemon({ QStringLiteral("--client-group"), QStringLiteral("nogroup") });
    ASSERT_TRUE(daemon.start()) << daemon.output().toStdString();
    const QByteArray output = runPeerAs(GetParam().credentials, daemon.socketName(), { QStringLiteral("hello") });
    EXPECT_TRUE(output.contains(GetParam().expected)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Peers, DaemonPolicyTest,
    ::testing::Values(
        DaemonPeerCase { "OtherUser", { "--reuid", nobody, "--regid", otherGroup, "--clear-groups" }, "FORBIDDEN" },
        DaemonPeerCase { "PrimaryGroupMember", { "--reuid", nobody, "--regid", nogroup, "--clear-groups" }, "READY" },
        DaemonPeerCase {
            "SupplementaryGroupMember", { "--reuid", nobody, "--regid", otherGroup, "--groups", nogroup }, "READY" }),
    [](const ::testing::TestParamInfo<DaemonPeerCase>& info) { return std::string(info.param.name); });

TEST_F(OtherUserTest, DaemonLogsTheRefusedUser)
{
    // Started without a client group or user, so nobody under another group is refused.
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    const QByteArray output
        = runPeerAs({ QStringLiteral("--reuid"), QString::fromLatin1(nobody), QStringLiteral("--regid"),
                        QString::fromLatin1(otherGroup), QStringLiteral("--clear-groups") },
            daemon.socketName(), { QStringLiteral("hello") });
    EXPECT_TRUE(output.contains("FORBIDDEN")) << output.toStdString();
    // The daemon's own log must name the refused uid, which matches the nobody constant passed to
    // setpriv.
    EXPECT_TRUE(daemon.waitForOutput("Client refused: user 65534 is not allowed"));
}

TEST_F(OtherUserTest, InstanceChannelHearsOnlyItsOwnUser)
{
    // The pid and a counter that grows on each run give every controller its own socket name, even
    // when the test is repeated in one process.
    static int counter = 0;
    const QString suffix = QStringLiteral(".peer-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    ApplicationController controller(suffix, nullptr);
    QSignalSpy showWindow(&controller, &ApplicationController::showWindowReceived);
    const QStringList scenario { QStringLiteral("command"), QStringLiteral("--command"),
        QStringLiteral("show_window") };

    const QByteArray stranger
        = runPeerAs({ QStringLiteral("--reuid"), QString::fromLatin1(nobody), QStringLiteral("--regid"),
                        QString::fromLatin1(nogroup), QStringLiteral("--clear-groups") },
            ApplicationController::socketName(suffix), scenario);
    // The connection was closed on the stranger without the command being heard.
    EXPECT_TRUE(stranger.contains("EOF")) << stranger.toStdString();
    // Lets any command that did arrive be delivered to the spy, so a count of zero means it was
    // not heard rather than merely not yet dispatched.
    QCoreApplication::processEvents();
    EXPECT_EQ(showWindow.count(), 0);

    // The same peer as this user is heard, so the refusal above is about the user alone.
    const QByteArray own = runPeerAs({ QStringLiteral("--reuid"), QStringLiteral("0"), QStringLiteral("--regid"),
                                         QStringLiteral("0"), QStringLiteral("--keep-groups") },
        ApplicationController::socketName(suffix), scenario);
    // Both peers see EOF; only the signal count tells the stranger's refusal apart from this
    // user's accepted command.
    EXPECT_TRUE(own.contains("EOF")) << own.toStdString();
    EXPECT_EQ(showWindow.count(), 1);
}

// --client-user: the daemon serves root and that one user, not everyone who shares a group with them
// (the run command's daemon serves the desktop user who started it).
class DaemonClientUserTest : public OtherUserTest, public ::testing::WithParamInterface<DaemonPeerCase> { };

TEST_P(DaemonClientUserTest, ServesRootAndThatUserOnly)
{
    // Only nobody is named; the peer's group does not matter in this daemon's policy.
    SimulatedDaemon daemon({ QStringLiteral("--client-user"), QString::fromLatin1(nobody) });
    ASSERT_TRUE(daemon.start()) << daemon.output().toStdString();
    EXPECT_TRUE(daemon.output().contains("Serving root and user 65534")) << daemon.output().toStdString();
    const QByteArray output = runPeerAs(GetParam().credentials, daemon.socketName(), { QStringLiteral("hello") });
    EXPECT_TRUE(output.contains(GetParam().expected)) << output.toStdString();
}

// AnotherUserOfTheUsersGroup shares nogroup yet is FORBIDDEN, while Root under otherGroup is
// READY, so group membership alone no longer admits a peer.
INSTANTIATE_TEST_SUITE_P(Peers, DaemonClientUserTest,
    ::testing::Values(
        DaemonPeerCase { "TheUser", { "--reuid", nobody, "--regid", otherGroup, "--clear-groups" }, "READY" },
        DaemonPeerCase {
            "AnotherUserOfTheUsersGroup", { "--reuid", "65533", "--regid", nogroup, "--clear-groups" }, "FORBIDDEN" },
        DaemonPeerCase { "Root", { "--reuid", "0", "--regid", otherGroup, "--clear-groups" }, "READY" }),
    [](const ::testing::TestParamInfo<DaemonPeerCase>& info) { return std::string(info.param.name); });
