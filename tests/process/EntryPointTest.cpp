#include "TestPaths.h"

#include "ipc/NameSuffix.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The client with a private home, so that per-user files land in a temporary directory.
class ClientProcess {
public:
    explicit ClientProcess(const QTemporaryDir& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        m_process.setProcessEnvironment(env);
    }

    QProcess& process() { return m_process; }

    // Runs to completion and returns the exit code; -1 if it did not finish.
    int run(const QStringList& arguments, const QString& program = TestPaths::program(QStringLiteral("lumenharbor")))
    {
        m_process.start(program, arguments);
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
};

} // namespace

class NoopSwitchTest : public ::testing::TestWithParam<QStringList> { };

TEST_P(NoopSwitchTest, ExitsAtOnceWithoutLogging)
{
    QTemporaryDir home;
    ClientProcess client(home);
    EXPECT_EQ(client.run(GetParam()), 0);
    // Every log line is echoed to stdout, so silence means nothing was logged.
    EXPECT_TRUE(client.process().readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("data"))).exists());
}

INSTANTIATE_TEST_SUITE_P(Switches, NoopSwitchTest,
    ::testing::Values(QStringList { QStringLiteral("--noop") },
        QStringList { QStringLiteral("--tray"), QStringLiteral("--x"), QStringLiteral("--noop") },
        QStringList { QStringLiteral("--gtest_list_tests") },
        QStringList { QStringLiteral("--list_content"), QStringLiteral("--tray") }));

TEST(EntryPointTest, ProgramNamedNoopExits)
{
    QTemporaryDir home;
    ClientProcess client(home);
    // bash's `exec -a` sets argv[0] to exactly "--noop".
    EXPECT_EQ(client.run({ QStringLiteral("-c"), QStringLiteral("exec -a --noop \"$0\""),
                             TestPaths::program(QStringLiteral("lumenharbor")) },
                  QStringLiteral("/bin/bash")),
        0);
    EXPECT_TRUE(client.process().readAllStandardOutput().isEmpty());
}

TEST(EntryPointTest, SecondLaunchGivesWayToRunningInstance)
{
    QProcess holder;
    // The guard of this program's clients, which carry the test runner's name suffix.
    holder.start(QStringLiteral(RUNGUARD_HOLDER),
        { QStringLiteral("com.lumenharbor.lumenharbor") + NameSuffix::fromEnvironment() });
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    QTemporaryDir home;
    ClientProcess client(home);
    EXPECT_EQ(client.run({ QStringLiteral("--tray") }), 0);
    EXPECT_FALSE(client.process().readAllStandardOutput().contains("[APP] Started"));

    holder.closeWriteChannel();
    holder.waitForFinished();
}

TEST(EntryPointTest, StartsLogsAndShowsWindow)
{
    QTemporaryDir home;
    ClientProcess client(home);
    QProcess& process = client.process();
    process.start(TestPaths::program(QStringLiteral("lumenharbor")), QStringList());
    QByteArray out;
    while (!out.contains("[APP] Started") && process.waitForReadyRead(20000)) {
        out += process.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("[APP] Started")) << out.toStdString();
    EXPECT_TRUE(out.contains("[CLIENT] Supports SSL: 1"));
    EXPECT_TRUE(out.contains("[CLIENT] Supports SSL Library Version: "));
    EXPECT_TRUE(out.contains("[CLIENT] Supports SSL Library Build Version: "));
    // The SSL lines come first, after the start separator.
    EXPECT_LT(out.indexOf("[SYS] =============================="), out.indexOf("Supports SSL:"));
    EXPECT_LT(out.indexOf("Supports SSL:"), out.indexOf("[APP] Started"));

    // While it runs, a second launch exits at once.
    QTemporaryDir otherHome;
    ClientProcess second(otherHome);
    EXPECT_EQ(second.run({}), 0);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(10000));
}
