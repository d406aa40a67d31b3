// The exclusions as control groups: where the unified hierarchy is, how nftables names the group,
// and (as root, where the hierarchy is mounted) a real group of the test's own, which it removes.
#include "exclusion/CgroupExclusionGroup.h"
#include "system/ProcessRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Holds the text of a mountinfo file and the mount expected from it; nullopt when no line
// qualifies.
struct MountCase {
    const char* name;
    QByteArray mountInfo;
    std::optional<QString> mount;
};

class UnifiedMountTest : public ::testing::TestWithParam<MountCase> { };

TEST_P(UnifiedMountTest, FindsTheRootOfTheUnifiedHierarchy)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(GetParam().mountInfo);
    // unifiedMount takes a path, so the text is written to a temporary file and closed to flush
    // it.
    file.close();
    EXPECT_EQ(CgroupExclusionGroup::unifiedMount(file.fileName()), GetParam().mount);
}

// In each mountinfo line the fourth field is the mounted root and the fifth the mount point; the
// filesystem type follows " - ". Only a cgroup2 line whose root is "/" counts, as the cases show:
// tmpfs and v1 lines are skipped, and so is a cgroup2 line rooted at a subtree.
INSTANTIATE_TEST_SUITE_P(Layouts, UnifiedMountTest,
    ::testing::Values(
        MountCase { "Unified",
            "24 30 0:22 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
            "31 24 0:27 / /sys/fs/cgroup rw,nosuid,nodev,noexec shared:9 - cgroup2 cgroup2 rw,nsdelegate\n",
            QStringLiteral("/sys/fs/cgroup") },
        MountCase { "Hybrid",
            "31 24 0:27 / /sys/fs/cgroup ro,nosuid shared:9 - tmpfs tmpfs ro,mode=755\n"
            "32 31 0:28 / /sys/fs/cgroup/unified rw,nosuid shared:10 - cgroup2 cgroup2 rw\n"
            "33 31 0:29 / /sys/fs/cgroup/systemd rw,nosuid shared:11 - cgroup cgroup rw,name=systemd\n",
            QStringLiteral("/sys/fs/cgroup/unified") },
        // A container's view of its own part of the hierarchy is not its root; the next one is.
        MountCase { "PartOfTheHierarchyFirst",
            "40 24 0:27 /machine.slice /mnt/part rw - cgroup2 cgroup2 rw\n"
            "31 24 0:27 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            QStringLiteral("/sys/fs/cgroup") },
        MountCase { "LegacyOnly", "33 31 0:29 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n", std::nullopt },
        MountCase { "Garbage", "cgroup2 cgroup2\n - \n\n", std::nullopt }),
    [](const ::testing::TestParamInfo<MountCase>& info) { return std::string(info.param.name); });

TEST(CgroupExclusionGroupTest, NamesItsGroupAsNftablesLooksItUp)
{
    // The match names the group by its path relative to /sys/fs/cgroup, so a hierarchy mounted at
    // ".../unified" yields "unified/g".
    EXPECT_EQ(CgroupExclusionGroup(QStringLiteral("/sys/fs/cgroup"), QStringLiteral("g")).socketMatch(),
        QStringLiteral("socket cgroupv2 level 1 \"g\""));
    EXPECT_EQ(CgroupExclusionGroup(QStringLiteral("/sys/fs/cgroup/unified"), QStringLiteral("g")).socketMatch(),
        QStringLiteral("socket cgroupv2 level 1 \"unified/g\""));
    // nftables looks below /sys/fs/cgroup only.
    EXPECT_FALSE(CgroupExclusionGroup(QStringLiteral("/mnt/cgroup"), QStringLiteral("g")).socketMatch());
    // The prefix must match a whole path component: /sys/fs/cgroupx is not below /sys/fs/cgroup.
    EXPECT_FALSE(CgroupExclusionGroup(QStringLiteral("/sys/fs/cgroupx"), QStringLiteral("g")).socketMatch());
}

// A real group in the machine's hierarchy, named after the test process, removed at the end.
class RealGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<QString> mount = CgroupExclusionGroup::unifiedMount();
        // Skips without root or without a unified mount. The group name carries the test's pid so
        // runs at the same time do not collide.
        if (::geteuid() != 0 || !mount) {
            GTEST_SKIP() << "needs root and the unified control-group hierarchy";
        }
        m_mount = *mount;
        m_name = QStringLiteral("lumenharbor_group_test_%1").arg(::getpid());
        group.emplace(m_mount, m_name);
        QString problem;
        // prepare creates the group and reports any failure through problem.
        ASSERT_TRUE(group->prepare(&problem)) << problem.toStdString();
    }

    void TearDown() override
    {
        // Children are killed first so none outlive the test.
        for (auto& process : processes) {
            process->kill();
            process->waitForFinished();
        }
        if (group) {
            QString problem;
            // Runs even when the test already removed the group, so removing a group that is gone
            // must still succeed.
            EXPECT_TRUE(group->remove(&problem)) << problem.toStdString();
            EXPECT_FALSE(QFileInfo::exists(group->directory()));
        }
    }

    // A shell that starts a sleeper of its own once told to (a line on its input).
    QProcess* startParent()
    {
        // The fixture owns the processes until TearDown.
        processes.push_back(std::make_unique<QProcess>());
        QProcess* process = processes.back().get();
        // The shell blocks on read, so its sleeper starts only after a line is written, which is
        // after the shell has been excluded.
        process->start(
            QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("read line; sleep 30 & wait") });
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    static QString groupOf(qint64 pid) { return ProcessRecord::of(static_cast<pid_t>(pid))->unifiedGroup(); }

    QString m_mount;
    QString m_name;
    std::optional<CgroupExclusionGroup> group;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(RealGroupTest, KeepsAProcessAndWhatItStartsUntilTheExclusionEnds)
{
    const QString ownGroup = ProcessRecord::of(::getpid())->unifiedGroup();
    QProcess* parent = startParent();
    const auto pid = static_cast<pid_t>(parent->processId());
    const uid_t user = 1000;
    // exclude returns nothing on success and an error message otherwise.
    ASSERT_FALSE(group->exclude(*ProcessRecord::of(pid), user));
    // Each exclusion is a child group named <user>-<pid> under the test's group.
    EXPECT_EQ(groupOf(pid), QStringLiteral("/%1/%2-%3").arg(m_name).arg(user).arg(pid));

    // What it starts from now on is in the exclusion as well.
    parent->write("go\n");
    ASSERT_TRUE(parent->waitForBytesWritten());
    // The shell forks, then the child becomes sleep.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<ExcludedProcess> now = group->members(user);
            return now.size() == 2 && now.at(1).name == QLatin1String("sleep");
        },
        5000));
    const std::vector<ExcludedProcess> members = group->members(user);
    // The excluded parent is listed first.
    EXPECT_EQ(members.at(0).pid, pid);
    EXPECT_EQ(members.at(1).name, QStringLiteral("sleep"));
    EXPECT_EQ(members.at(1).command, QStringLiteral("sleep 30"));
    EXPECT_TRUE(group->members(user + 1).empty()) << "another user sees none of them";

    // A daemon started again finds them where they are.
    CgroupExclusionGroup again(m_mount, m_name);
    QString problem;
    ASSERT_TRUE(again.prepare(&problem)) << problem.toStdString();
    // A second object over the same group, as a restarted daemon would build, finds both members.
    EXPECT_EQ(again.members(user).size(), 2U);

    // Another user cannot end it; its owner can, from any of its processes.
    const ProcessRecord requester = *ProcessRecord::of(::getpid());
    // To another user, the reply is the same as for a process that was never excluded.
    EXPECT_EQ(group->end(members.at(1).pid, user + 1, requester),
        QStringLiteral("Process %1 does not run outside the tunnel").arg(members.at(1).pid));
    // Ending by the sleeper's pid ends the whole exclusion, moving the parent back as well.
    EXPECT_FALSE(group->end(members.at(1).pid, user, requester));
    // Both processes return to the group the test process runs in.
    EXPECT_EQ(groupOf(pid), ownGroup);
    EXPECT_EQ(groupOf(members.at(1).pid), ownGroup);
    EXPECT_TRUE(group->members(user).empty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("%1/%2-%3").arg(group->directory()).arg(user).arg(pid)));
}

TEST_F(RealGroupTest, AnExclusionWhoseProcessesEndedIsGoneAndRemovalReleasesTheRest)
{
    QProcess* first = startParent();
    QProcess* second = startParent();
    ASSERT_FALSE(group->exclude(*ProcessRecord::of(static_cast<pid_t>(first->processId())), 1000));
    ASSERT_FALSE(group->exclude(*ProcessRecord::of(static_cast<pid_t>(second->processId())), 1001));
    // The first parent is killed before its sleeper ever starts, which leaves that exclusion
    // empty, and its child group goes.
    first->kill();
    first->waitForFinished();
    EXPECT_TRUE(group->members(1000).empty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("%1/1000-%2").arg(group->directory()).arg(first->processId())));

    QString problem;
    // Removing the group while the second exclusion still has a member moves that member to the
    // hierarchy's root rather than killing it.
    ASSERT_TRUE(group->remove(&problem)) << problem.toStdString();
    EXPECT_FALSE(QFileInfo::exists(group->directory()));
    EXPECT_EQ(groupOf(second->processId()), QStringLiteral("/")) << "back at the hierarchy's root, still running";
    EXPECT_EQ(second->state(), QProcess::Running);
}

TEST_F(RealGroupTest, AProcessThatIsGoneIsNotExcluded)
{
    QProcess* parent = startParent();
    // The record is taken while the process is alive; excluding it after its death must report the
    // end and create nothing.
    const ProcessRecord record = *ProcessRecord::of(static_cast<pid_t>(parent->processId()));
    parent->kill();
    parent->waitForFinished();
    EXPECT_EQ(group->exclude(record, 1000), QStringLiteral("process %1 has ended").arg(record.pid()));
    EXPECT_TRUE(group->members(1000).empty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("%1/1000-%2").arg(group->directory()).arg(record.pid())));
}

} // namespace
