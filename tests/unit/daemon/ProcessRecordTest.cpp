// A process's record as /proc gives it: read from a directory laid out like /proc, and from the
// real /proc for a child of the test.
#include "system/ProcessRecord.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Describes one status file and what the record should make of it. When readable is false, of()
// must return nothing and the fields after it go unchecked.
struct StatusCase {
    const char* name;
    QByteArray status;
    bool readable;
    pid_t parent;
    uid_t realUser;
    // This is true only in the OneUser row, the one row where all four Uid columns hold 1000.
    bool onlyUser1000;
};

class ProcessRecordStatusTest : public ::testing::TestWithParam<StatusCase> { };

TEST_P(ProcessRecordStatusTest, ReadsTheParentAndEveryUserOrNothing)
{
    // Builds a directory with a single entry "42" holding status, cmdline and cgroup files, and
    // passes its path to of() as the root to read from.
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    ASSERT_TRUE(QDir(proc.path()).mkdir(QStringLiteral("42")));
    QFile status(proc.filePath(QStringLiteral("42/status")));
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.write(GetParam().status);
    status.close();
    QFile cmdline(proc.filePath(QStringLiteral("42/cmdline")));
    ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
    // The explicit length of 17 keeps the embedded NUL separators and the trailing one, which a
    // plain C string would end at. command() is expected to join the arguments with single spaces
    // and no trailing space.
    cmdline.write(QByteArray("game\0--region\0eu\0", 17));
    cmdline.close();
    QFile cgroup(proc.filePath(QStringLiteral("42/cgroup")));
    ASSERT_TRUE(cgroup.open(QIODevice::WriteOnly));
    // This holds a v1 controller line and a "0::" unified line. unifiedGroup() is expected to
    // return only the path after "0::", not the v1 line.
    cgroup.write("12:pids:/user.slice\n0::/user.slice/user-1000.slice/session-2.scope\n");
    cgroup.close();

    const std::optional<ProcessRecord> record = ProcessRecord::of(42, proc.path());
    // For unreadable rows the check ends here. The record has to be absent, and nothing else is
    // compared.
    ASSERT_EQ(record.has_value(), GetParam().readable);
    if (!record) {
        return;
    }
    EXPECT_EQ(record->pid(), 42);
    EXPECT_EQ(record->parent(), GetParam().parent);
    EXPECT_EQ(record->realUser(), GetParam().realUser);
    EXPECT_EQ(record->belongsOnlyTo(1000), GetParam().onlyUser1000);
    // Name, command line and cgroup are the same in every row, because only the status text
    // varies.
    EXPECT_EQ(record->name(), QStringLiteral("My Game"));
    EXPECT_EQ(record->command(), QStringLiteral("game --region eu"));
    EXPECT_EQ(record->unifiedGroup(), QStringLiteral("/user.slice/user-1000.slice/session-2.scope"));
}

// The Uid columns are real, effective, saved and filesystem user. realUser() is the first column,
// and belongsOnlyTo needs all four to equal the user. A Uid line with three columns, a missing
// PPid or a non-numeric PPid makes the whole record unreadable rather than partly filled.
INSTANTIATE_TEST_SUITE_P(Statuses, ProcessRecordStatusTest,
    ::testing::Values(
        StatusCase { "OneUser", "Name:\tMy Game\nPPid:\t7\nUid:\t1000\t1000\t1000\t1000\n", true, 7, 1000, true },
        // A set-user-ID program: its effective user is root's, it is not the caller's alone.
        StatusCase { "SetUserID", "Name:\tMy Game\nPPid:\t7\nUid:\t1000\t0\t0\t0\n", true, 7, 1000, false },
        // Only the saved user differs: a process that may become that user again.
        StatusCase {
            "SavedUserDiffers", "Name:\tMy Game\nPPid:\t7\nUid:\t1000\t1000\t0\t1000\n", true, 7, 1000, false },
        StatusCase { "AnotherUser", "Name:\tMy Game\nPPid:\t7\nUid:\t1001\t1001\t1001\t1001\n", true, 7, 1001, false },
        StatusCase { "NoParent", "Name:\tMy Game\nUid:\t1000\t1000\t1000\t1000\n", false, 0, 0, false },
        StatusCase {
            "ParentNotANumber", "Name:\tMy Game\nPPid:\tseven\nUid:\t1000\t1000\t1000\t1000\n", false, 0, 0, false },
        StatusCase { "ThreeUsers", "Name:\tMy Game\nPPid:\t7\nUid:\t1000\t1000\t1000\n", false, 0, 0, false }),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(ProcessRecordTest, KnowsItsChildAndNothingOfAProcessThatIsGone)
{
    QProcess child;
    // A sleeping child stays alive through the reads. It was started by this process, so its
    // parent is getpid() and it runs as this process's effective user.
    child.start(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    ASSERT_TRUE(child.waitForStarted());
    const auto pid = static_cast<pid_t>(child.processId());
    const std::optional<ProcessRecord> record = ProcessRecord::of(pid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->parent(), ::getpid());
    EXPECT_TRUE(record->belongsOnlyTo(::geteuid()));
    EXPECT_EQ(record->name(), QStringLiteral("sleep"));
    // The real /proc cmdline also ends each argument with a NUL, and it reads back as the path and
    // argument joined by one space.
    EXPECT_EQ(record->command(), QStringLiteral("/bin/sleep 30"));
    child.kill();
    child.waitForFinished();
    // After kill() and waitForFinished() the child has been reaped, so its /proc entry is gone and
    // of() returns nothing.
    EXPECT_FALSE(ProcessRecord::of(pid));
    // Pid 0 and negative pids give no record either.
    EXPECT_FALSE(ProcessRecord::of(0));
    EXPECT_FALSE(ProcessRecord::of(-1));
}

} // namespace
