// The client program on the instance command channel: the tray probe, a second launch and the
// running client answering. The test runner gives this program's clients a name suffix of their
// own, so an installed client on the same machine is neither reached nor disturbed.
#include "TestPaths.h"

#include "ipc/ApplicationController.h"
#include "ipc/NameSuffix.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The client with a private home, started without waiting for it.
void startClient(QProcess& process, const QTemporaryDir& home, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(TestPaths::program(QStringLiteral("lumenharbor")), arguments);
}

bool waitForExit(QProcess& process)
{
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 30000);
}

QString guardKey()
{
    return QStringLiteral("com.lumenharbor.lumenharbor") + NameSuffix::fromEnvironment();
}

} // namespace

TEST(InstanceChannelTest, TrayProbeReportsToTheRunningInstance)
{
    ApplicationController controller(NameSuffix::fromEnvironment(), nullptr);
    ASSERT_TRUE(controller.isListening());
    QSignalSpy available(&controller, &ApplicationController::systemTrayIconAvailableReceived);
    QSignalSpy unavailable(&controller, &ApplicationController::systemTrayIconUnavailableReceived);

    // On the tests' Xvfb: a bare X server, which has no tray.
    QProcess probe;
    probe.start(TestPaths::program(QStringLiteral("lumenharbor")), { QStringLiteral("--test-tray-icon") });
    ASSERT_TRUE(waitForExit(probe));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(available.count(), 0);
    EXPECT_EQ(unavailable.count(), 1);
    // A probe writes no log.
    EXPECT_TRUE(probe.readAllStandardOutput().isEmpty());
}

TEST(InstanceChannelTest, SecondLaunchAsksTheRunningInstanceForItsWindow)
{
    QProcess holder;
    holder.start(QStringLiteral(RUNGUARD_HOLDER), { guardKey() });
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    ApplicationController controller(NameSuffix::fromEnvironment(), nullptr);
    QSignalSpy showWindow(&controller, &ApplicationController::showWindowReceived);
    QTemporaryDir home;
    QProcess second;
    startClient(second, home, { QStringLiteral("--tray") });
    ASSERT_TRUE(waitForExit(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(showWindow.count(), 1);

    holder.closeWriteChannel();
    holder.waitForFinished();
}

TEST(InstanceChannelTest, RunningClientAnswersASecondLaunch)
{
    QTemporaryDir home;
    QProcess client;
    startClient(client, home, {});
    QByteArray out;
    while (!out.contains("[APP] Started") && client.waitForReadyRead(20000)) {
        out += client.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("[APP] Started")) << out.toStdString();

    // True only when the running client took the command and closed the connection.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return ApplicationController::fireShowWindow(NameSuffix::fromEnvironment()); }, 10000));

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    EXPECT_TRUE(client.waitForFinished(10000));
}
