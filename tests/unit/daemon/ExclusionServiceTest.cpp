// The exclusion socket's answers: who may exclude what (the kernel's word on the process and the
// peer, never the message's), list and end for the asking user only, and what a connection gets
// over a real local socket.
#include "exclusion/ExclusionService.h"
#include "exclusion/ExclusionGroup.h"
#include "system/ProcessRecord.h"

#include "ipc/MessagesStream.h"
#include "ipc/PeerCredentials.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Records what the service asked of the group and answers as told.
class RecordingGroup : public ExclusionGroup {
public:
    // Records the pid and the owner the service chose, then returns the preset failure: nullopt
    // for success, otherwise the reason.
    std::optional<QString> exclude(const ProcessRecord& process, uid_t owner) override
    {
        excluded << qMakePair(process.pid(), owner);
        return failure;
    }
    // Only owner 1000 has a member, pid 12. Any other owner gets an empty list, so a list answer
    // for the wrong user would show up as empty.
    std::vector<ExcludedProcess> members(uid_t owner) override
    {
        listedFor << owner;
        if (owner != 1000) {
            return {};
        }
        return { { 12, QStringLiteral("game"), QStringLiteral("game --eu") } };
    }
    // Also records the requester's pid, so a test can check that the asking peer's process is
    // passed on.
    std::optional<QString> end(pid_t pid, uid_t owner, const ProcessRecord& requester) override
    {
        ended << qMakePair(pid, owner);
        requesters << requester.pid();
        return failure;
    }

    // Public so that tests can read, in order, what the service asked of the group.
    QList<QPair<pid_t, uid_t>> excluded;
    QList<QPair<pid_t, uid_t>> ended;
    QList<uid_t> listedFor;
    QList<pid_t> requesters;
    // Shared by exclude and end: one setting makes both fail with the same reason.
    std::optional<QString> failure;
};

class ExclusionServiceTest : public ::testing::Test {
protected:
    // The service's socket lives in this directory; without it nothing else in the fixture works.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }
    // Each child is a thirty-second sleep; killing and reaping it keeps it from outliving the
    // test.
    void TearDown() override
    {
        for (auto& child : children) {
            child->kill();
            child->waitForFinished();
        }
    }

    // A child of the test, run as `user` when given (root only).
    pid_t startChild(std::optional<uid_t> user = std::nullopt)
    {
        // Stored in the fixture so the process lives on after this call and TearDown can end it.
        children.push_back(std::make_unique<QProcess>());
        QProcess& child = *children.back();
        if (user) {
            // setpriv sets the real and effective user and group and clears supplementary groups,
            // then runs sleep. The child thus wholly belongs to that user, which needs root.
            child.start(QStringLiteral("/usr/bin/setpriv"),
                { QStringLiteral("--reuid=%1").arg(*user), QStringLiteral("--regid=%1").arg(*user),
                    QStringLiteral("--clear-groups"), QStringLiteral("/bin/sleep"), QStringLiteral("30") });
        } else {
            child.start(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
        }
        EXPECT_TRUE(child.waitForStarted());
        // QProcess gives a qint64; the service and the group work in pid_t.
        return static_cast<pid_t>(child.processId());
    }

    // Must match the path the service below listens on.
    QString socketName() const { return directory.filePath(QStringLiteral("exclusions")); }

    QTemporaryDir directory;
    RecordingGroup group;
    // Declared after directory and group, so both exist when the service is built from them. The
    // first policy argument lists the served users: root and the test's own effective user.
    ExclusionService service { { directory.filePath(QStringLiteral("exclusions")) },
        PeerPolicy({ 0, ::geteuid() }, std::nullopt), &group };
    // The test process as its own peer: the parent of its children.
    const PeerCredentials self = PeerCredentials::ofThisProcess();
    // Unique pointers keep each QProcess at one address while the vector grows.
    std::vector<std::unique_ptr<QProcess>> children;
};

// The pid is any QVariant so tests can send wrong types; the accepted form here is a double.
QVariantMap excludeRequest(const QVariant& pid)
{
    return { { QStringLiteral("request"), QStringLiteral("exclude") }, { QStringLiteral("pid"), pid } };
}

// The request carries the pid as a double; the reply gives it back as an integer. The group is
// told the caller's uid as owner.
TEST_F(ExclusionServiceTest, ExcludesAChildOfTheCallerForItsUser)
{
    const pid_t child = startChild();
    EXPECT_EQ(
        service.answer(excludeRequest(double(child)), self), (QVariantMap { { QStringLiteral("excluded"), child } }));
    ASSERT_EQ(group.excluded.size(), 1);
    EXPECT_EQ(group.excluded.first(), qMakePair(child, self.uid()));
}

TEST_F(ExclusionServiceTest, RefusesAProcessThatIsNotTheCallersChild)
{
    // The test's own parent, and the test itself: neither is a child of the caller.
    for (const pid_t pid : { ::getppid(), ::getpid() }) {
        EXPECT_EQ(service.answer(excludeRequest(double(pid)), self),
            (QVariantMap { { QStringLiteral("error"),
                QStringLiteral("Process %1 was not started by the program that asked").arg(pid) } }));
    }
    // A child of the test, asked for by another process of the same user.
    const pid_t child = startChild();
    // Same user and group as the test, but the pid of the test's parent, which did not start the
    // child. Matching the user alone is not enough.
    const PeerCredentials sibling(::getppid(), self.uid(), self.gid(), {});
    EXPECT_TRUE(service.answer(excludeRequest(double(child)), sibling).contains(QStringLiteral("error")));
    // No refused request reached the group.
    EXPECT_TRUE(group.excluded.isEmpty());
}

TEST_F(ExclusionServiceTest, RefusesAChildThatBelongsToAnotherUser)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "starting a process as another user needs root";
    }
    // The child runs as another user id than the test's.
    const pid_t child = startChild(65534);
    // setpriv changes user only after the child has started. The test waits until the process
    // record shows the new real user before asking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProcessRecord::of(child)->realUser() == 65534; }, 5000));
    EXPECT_EQ(service.answer(excludeRequest(double(child)), self),
        (QVariantMap { { QStringLiteral("error"), QStringLiteral("Process %1 does not belong to you").arg(child) } }));
    // Nor may that user exclude root's child by naming it.
    const pid_t rootChild = startChild();
    // The other user's uid with the test's pid: the peer is the parent of rootChild, so only
    // ownership can refuse it.
    const PeerCredentials otherUser(::getpid(), 65534, 65534, {});
    EXPECT_EQ(service.answer(excludeRequest(double(rootChild)), otherUser),
        (QVariantMap {
            { QStringLiteral("error"), QStringLiteral("Process %1 does not belong to you").arg(rootChild) } }));
    EXPECT_TRUE(group.excluded.isEmpty());
}

// Null, string, negative, zero, fractional, huge, boolean and list pids are all "Unknown request"
// and never reach a process lookup.
TEST_F(ExclusionServiceTest, NamesOnlyWholePositiveProcessNumbers)
{
    const pid_t child = startChild();
    for (const QVariant& pid : { QVariant(), QVariant(QString::number(child)), QVariant(-1.0), QVariant(0.0),
             QVariant(child + 0.5), QVariant(1e12), QVariant(true), QVariant(QVariantList { double(child) }) }) {
        EXPECT_EQ(service.answer(excludeRequest(pid), self),
            (QVariantMap { { QStringLiteral("error"), QStringLiteral("Unknown request") } }))
            << pid.toString().toStdString();
    }
    EXPECT_TRUE(group.excluded.isEmpty());
    // 0x3ffffff0 is whole, positive and in range, so it passes the form check and is looked up. It
    // is 1073741808, above Linux's highest possible pid, so no such process exists.
    EXPECT_EQ(service.answer(excludeRequest(double(0x3ffffff0)), self),
        (QVariantMap { { QStringLiteral("error"), QStringLiteral("Process 1073741808 does not exist") } }));
}

// For exclude, the group's reason follows a prefix naming the process; for end it is returned
// bare.
TEST_F(ExclusionServiceTest, ReportsWhatTheGroupCouldNotDo)
{
    group.failure = QStringLiteral("the group is full");
    const pid_t child = startChild();
    EXPECT_EQ(service.answer(excludeRequest(double(child)), self),
        (QVariantMap { { QStringLiteral("error"),
            QStringLiteral("Process %1 cannot run outside the tunnel: the group is full").arg(child) } }));
    EXPECT_EQ(
        service.answer({ { QStringLiteral("request"), QStringLiteral("end") }, { QStringLiteral("pid"), 12.0 } }, self),
        (QVariantMap { { QStringLiteral("error"), QStringLiteral("the group is full") } }));
}

TEST_F(ExclusionServiceTest, ListsAndEndsForTheAskingUserOnly)
{
    // Uid 1000 with the test's pid: list and end go by the peer's uid.
    const PeerCredentials user(::getpid(), 1000, 1000, {});
    EXPECT_EQ(service.answer({ { QStringLiteral("request"), QStringLiteral("list") } }, user),
        (QVariantMap { { QStringLiteral("processes"),
            QVariantList {
                QVariantMap { { QStringLiteral("pid"), 12 }, { QStringLiteral("name"), QStringLiteral("game") },
                    { QStringLiteral("command"), QStringLiteral("game --eu") } } } } }));
    // members was asked once, for the peer's uid alone.
    EXPECT_EQ(group.listedFor, QList<uid_t> { 1000 });

    EXPECT_EQ(
        service.answer({ { QStringLiteral("request"), QStringLiteral("end") }, { QStringLiteral("pid"), 12.0 } }, user),
        (QVariantMap { { QStringLiteral("ended"), 12 } }));
    // end is given the peer's uid as owner of pid 12.
    EXPECT_EQ(group.ended, (QList<QPair<pid_t, uid_t>> { qMakePair(12, 1000U) }));
    // The processes go where the one who asked runs.
    EXPECT_EQ(group.requesters, QList<pid_t> { ::getpid() });

    // An unknown request name gets the same answer as a malformed pid.
    EXPECT_EQ(service.answer({ { QStringLiteral("request"), QStringLiteral("reboot") } }, user),
        (QVariantMap { { QStringLiteral("error"), QStringLiteral("Unknown request") } }));
}

TEST_F(ExclusionServiceTest, WithoutAGroupSaysWhyAndListsNothing)
{
    // No group, only a reason. exclude returns that reason after a fixed prefix, and list answers
    // an empty list, not an error.
    ExclusionService none({ directory.filePath(QStringLiteral("none")) }, PeerPolicy({ 0 }, std::nullopt), nullptr,
        QStringLiteral("no unified control-group hierarchy is mounted"));
    const pid_t child = startChild();
    EXPECT_EQ(none.answer(excludeRequest(double(child)), self),
        (QVariantMap { { QStringLiteral("error"),
            QStringLiteral("Applications cannot run outside the tunnel here: no unified control-group hierarchy is "
                           "mounted") } }));
    EXPECT_EQ(none.answer({ { QStringLiteral("request"), QStringLiteral("list") } }, self),
        (QVariantMap { { QStringLiteral("processes"), QVariantList() } }));
}

// One request over a real connection; the reply, then the service closes.
QVariantMap ask(const QString& name, const QVariantMap& request)
{
    // Blocking connect of up to five seconds. On failure the error comes back under a "connect"
    // key, so the caller's comparison shows why.
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000)) {
        return { { QStringLiteral("connect"), socket.errorString() } };
    }
    MessagesStream stream(&socket, nullptr);
    // Both spies exist before sending, so neither signal can be missed.
    QSignalSpy received(&stream, &MessagesStream::received);
    QSignalSpy closed(&stream, &MessagesStream::closed);
    stream.send(request);
    // An empty map stands for no reply; no expectation matches it.
    if (!received.wait(5000)) {
        return {};
    }
    // The close may already have come while waiting for the reply, hence the count check before
    // waiting.
    EXPECT_TRUE(closed.count() > 0 || closed.wait(5000)) << "one request per connection";
    // The map is the first argument of the first received signal.
    return received.first().first().toMap();
}

TEST_F(ExclusionServiceTest, AnswersOneRequestPerConnectionToServedUsersOnly)
{
    ASSERT_TRUE(service.isListening());
    const pid_t child = startChild();
    EXPECT_EQ(
        ask(socketName(), excludeRequest(double(child))), (QVariantMap { { QStringLiteral("excluded"), child } }));

    // A user the daemon does not serve is told so, whatever it asks.
    ExclusionService strict(
        { directory.filePath(QStringLiteral("strict")) }, PeerPolicy({ 0xfffffff0 }, std::nullopt), &group);
    ASSERT_TRUE(strict.isListening());
    EXPECT_EQ(ask(directory.filePath(QStringLiteral("strict")), excludeRequest(double(child))),
        (QVariantMap { { QStringLiteral("error"), QStringLiteral("This user may not use the Lumenharbor daemon") } }));
    // Only the first ask reached the group.
    EXPECT_EQ(group.excluded.size(), 1);
}

TEST_F(ExclusionServiceTest, SilentConnectionsAreDroppedAndCannotCrowdOutTheOthers)
{
    ASSERT_TRUE(service.isListening());
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    // Every connection slot is taken by a socket that never sends anything.
    for (int i = 0; i < ExclusionService::MaxConnections; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(socketName());
        ASSERT_TRUE(silent.back()->waitForConnected(5000));
    }
    // One more is closed at once, unanswered.
    QLocalSocket extra;
    extra.connectToServer(socketName());
    ASSERT_TRUE(extra.waitForConnected(5000));
    QSignalSpy extraClosed(&extra, &QLocalSocket::disconnected);
    // Closed within half the request timeout, so the limit refused it, not the timeout; nothing
    // was written to it.
    ASSERT_TRUE(extraClosed.wait(ExclusionService::RequestTimeoutMs / 2));
    EXPECT_EQ(extra.bytesAvailable(), 0);

    // Those that never ask are closed once their time is up; then others are served again.
    QSignalSpy lastClosed(silent.back().get(), &QLocalSocket::disconnected);
    ASSERT_TRUE(lastClosed.wait(ExclusionService::RequestTimeoutMs * 2));
    for (const auto& socket : silent) {
        // Each other socket is already unconnected or disconnects within a second.
        EXPECT_TRUE(socket->state() == QLocalSocket::UnconnectedState || socket->waitForDisconnected(1000));
    }
    // Once the silent ones are gone a new connection is answered again.
    EXPECT_TRUE(ask(socketName(), { { QStringLiteral("request"), QStringLiteral("list") } })
                    .contains(QStringLiteral("processes")));
}

} // namespace
