// The command line beside the window, as a user runs it: `lumenharbor --status`, `--list`,
// `--connect [NAME]` and `--disconnect` against a running client with the stand-in service and the
// simulated daemon, with no client at all, from another user, and with wrong arguments.
#include "ipc/ApplicationController.h"
#include "ipc/NameSuffix.h"
#include "ipc/PeerCredentials.h"

#include "LogCapture.h"
#include "SimulatedDaemon.h"
#include "StandinProcess.h"
#include "StandinSignIn.h"
#include "TemporarySettings.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// The client's channel under this test program's own name suffix (set before any test runs).
QString instanceSocket()
{
    return ApplicationController::socketName(NameSuffix::fromEnvironment());
}

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// One run of the command line; `prefix` runs it through another program (e.g. as another user).
Result runCommand(const QStringList& arguments,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), const QStringList& prefix = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    QStringList command = prefix;
    command << TestPaths::program(QStringLiteral("lumenharbor")) << arguments;
    process.start(command.takeFirst(), command);
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

std::string show(const Result& result)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(result.exitCode)
        .arg(result.out, result.err)
        .toStdString();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// The process listening on the instance channel, from the kernel's record of the connection.
std::optional<pid_t> instancePid()
{
    QLocalSocket socket;
    socket.connectToServer(instanceSocket());
    if (!socket.waitForConnected(2000)) {
        return std::nullopt;
    }
    const std::optional<PeerCredentials> peer = PeerCredentials::of(socket);
    socket.abort();
    return peer ? std::optional<pid_t>(peer->pid()) : std::nullopt;
}

// Stops the client behind the instance channel with SIGTERM and waits until it has left.
bool stopInstance()
{
    const std::optional<pid_t> pid = instancePid();
    if (!pid) {
        return !QFile::exists(instanceSocket());
    }
    ::kill(*pid, SIGTERM);
    return waitFor([] { return !QFile::exists(instanceSocket()); }, 15000);
}

// The stand-in service, the simulated daemon on the product's own socket, and a settings store
// with the stand-in's demo account signed in and its server list fetched, as the client keeps them.
class SignedInWorld {
public:
    bool prepare(QString* error)
    {
        if (!m_standin.start(error)) {
            return false;
        }
        m_standin.exportClientVariables();
        if (!m_daemon.start()) {
            *error = QStringLiteral("the simulated daemon did not start");
            return false;
        }
        m_servers = StandinSignIn::signIn(error);
        if (m_servers.size() < 2) {
            *error += QStringLiteral(" (the tests need two servers)");
            return false;
        }
        return true;
    }

    QProcessEnvironment environment() const { return m_standin.clientEnvironment(); }
    const QStringList& servers() const { return m_servers; }
    SimulatedDaemon& daemon() { return m_daemon; }

private:
    TemporarySettings m_home;
    StandinProcess m_standin;
    // The daemon the client finds under the same suffix.
    SimulatedDaemon m_daemon { { QStringLiteral("--name-suffix"), NameSuffix::fromEnvironment() } };
    QStringList m_servers;
};

class CommandLineProcessTest : public ::testing::Test {
protected:
    // One stand-in for the suite: the requests of this process trust the first CA they see.
    static void SetUpTestSuite()
    {
        s_world = new SignedInWorld;
        QString error;
        if (!s_world->prepare(&error)) {
            s_error = error;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_world;
        s_world = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(waitFor([] { return !QFile::exists(instanceSocket()); }, 10000));
    }
    void TearDown() override
    {
        EXPECT_TRUE(stopInstance());
        if (m_client) {
            EXPECT_TRUE(m_client->waitForFinished(15000));
        }
    }

    static SignedInWorld* s_world;
    static QString s_error;

    // Starts the client in the tray and waits until its channel answers.
    void startClient(const QProcessEnvironment& env)
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(env);
        m_client->setStandardOutputFile(QProcess::nullDevice());
        m_client->start(TestPaths::program(QStringLiteral("lumenharbor")), { QStringLiteral("--tray") });
        ASSERT_TRUE(m_client->waitForStarted());
        ASSERT_TRUE(waitFor(
            [] {
                return ApplicationController::request(
                           NameSuffix::fromEnvironment(), InstanceRequest(InstanceRequest::Command::Status), 1000)
                           .result
                    == ApplicationController::Exchange::Result::Replied;
            },
            30000));
    }

    std::unique_ptr<QProcess> m_client;
};

// Holds a process still (SIGSTOP) and lets it go on (SIGCONT) at the latest when it goes away.
class HeldProcess {
public:
    explicit HeldProcess(qint64 pid)
        : m_pid(static_cast<pid_t>(pid))
    {
        m_held = m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
    }
    ~HeldProcess() { release(); }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_held) {
            ::kill(m_pid, SIGCONT);
            m_held = false;
        }
    }

private:
    pid_t m_pid;
    bool m_held = false;
};

// One run of the command line that the event loop waits for, so that timers of the test fire
// meanwhile.
Result runCommandInEventLoop(const QStringList& arguments)
{
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess process;
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    process.start(TestPaths::program(QStringLiteral("lumenharbor")), arguments);
    if (!finished.wait(90000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

SignedInWorld* CommandLineProcessTest::s_world = nullptr;
QString CommandLineProcessTest::s_error;

} // namespace

TEST_F(CommandLineProcessTest, WithoutAClientEveryQuestionSaysSo)
{
    for (const QStringList& command : { QStringList { QStringLiteral("--status") },
             QStringList { QStringLiteral("--list") }, QStringList { QStringLiteral("--disconnect") },
             QStringList { QStringLiteral("--allow-lan"), QStringLiteral("on") } }) {
        const Result result = runCommand(command);
        EXPECT_EQ(result.exitCode, 1) << command.join(' ').toStdString() << "\n" << show(result);
        EXPECT_TRUE(result.out.isEmpty()) << show(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Lumenharbor is not running"))) << show(result);
    }
    EXPECT_FALSE(QFile::exists(instanceSocket())) << "a question starts no client";

    QProcessEnvironment russian = QProcessEnvironment::systemEnvironment();
    russian.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    russian.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const Result translated = runCommand({ QStringLiteral("--status") }, russian);
    EXPECT_EQ(translated.exitCode, 1);
    EXPECT_EQ(translated.err, QStringLiteral("lumenharbor: Lumenharbor не запущен\n"));
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* message;
};

class CommandLineUsageTest : public ::testing::TestWithParam<UsageCase> { };

TEST_P(CommandLineUsageTest, ExitsWithTwoAndSaysWhy)
{
    const Result result = runCommand(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2) << show(result);
    EXPECT_TRUE(result.out.isEmpty()) << show(result);
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(GetParam().message))) << show(result);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineUsageTest,
    ::testing::Values(UsageCase { "UnknownOption", { QStringLiteral("--bogus") }, "Unknown option 'bogus'" },
        UsageCase { "TwoCommands", { QStringLiteral("--status"), QStringLiteral("--list") }, "only one of" },
        UsageCase { "NameWithoutConnect", { QStringLiteral("Stockholm") }, "Unexpected argument: Stockholm" },
        UsageCase { "NameWithStatus", { QStringLiteral("--status"), QStringLiteral("x") }, "Unexpected argument" },
        UsageCase { "AllowLanWithoutAValue", { QStringLiteral("--allow-lan") }, "Missing value after '--allow-lan'" },
        UsageCase {
            "AllowLanNeitherOnNorOff", { QStringLiteral("--allow-lan"), QStringLiteral("yes") }, "takes on or off" },
        UsageCase { "AllowLanWithStatus",
            { QStringLiteral("--allow-lan"), QStringLiteral("on"), QStringLiteral("--status") }, "only one of" }),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(CommandLineInformationTest, HelpAndVersionAsQtPrintsThem)
{
    const Result help = runCommand({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0) << show(help);
    for (const char* option : { "--status", "--connect", "--disconnect", "--list", "--allow-lan <on|off>", "--tray",
             "--version", "[server]" }) {
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option << "\n" << show(help);
    }
    EXPECT_FALSE(help.out.contains(QStringLiteral("platformtheme"))) << "Qt's own options stay out of the help";
    const Result version = runCommand({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("Lumenharbor 2.21.0"));
}

// Runs before any connection is remembered, so that the client starts without reconnecting.
TEST_F(CommandLineProcessTest, AnotherUserIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a command as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_FALSE(setpriv.isEmpty());
    ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    SignedInWorld& world = *s_world;
    startClient(world.environment());

    const QStringList asNobody { setpriv, QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
        QStringLiteral("--clear-groups") };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    for (const QString& command :
        { QStringLiteral("--status"), QStringLiteral("--disconnect"), QStringLiteral("--connect") }) {
        const Result result = runCommand({ command }, env, asNobody);
        EXPECT_EQ(result.exitCode, 1) << command.toStdString() << "\n" << show(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Lumenharbor is running for another user"))) << show(result);
    }
    // The client's own user still gets answers, and nothing was connected for the other one.
    const Result status = runCommand({ QStringLiteral("--status") });
    EXPECT_EQ(status.exitCode, 3) << show(status);
    EXPECT_EQ(status.out, QStringLiteral("Not running\n"));
}

TEST_F(CommandLineProcessTest, CommandsAgainstARunningClient)
{
    ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    SignedInWorld& world = *s_world;
    startClient(world.environment());
    const QStringList& servers = world.servers();

    Result status = runCommand({ QStringLiteral("--status") });
    EXPECT_EQ(status.exitCode, 3) << show(status);
    EXPECT_EQ(status.out, QStringLiteral("Not running\n"));

    // Nothing chosen yet: the first server is the one a connection would use.
    Result list = runCommand({ QStringLiteral("--list") });
    EXPECT_EQ(list.exitCode, 0) << show(list);
    QStringList expected;
    for (int i = 0; i < servers.size(); ++i) {
        expected.append((i == 0 ? QStringLiteral("* ") : QStringLiteral("  ")) + servers[i]);
    }
    EXPECT_EQ(list.out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // The second server by name, in another letter case.
    const QString target = servers[1];
    Result connect = runCommand({ QStringLiteral("--connect"), target.toUpper() });
    EXPECT_EQ(connect.exitCode, 0) << show(connect);
    EXPECT_EQ(connect.out, QStringLiteral("Connected to %1\n").arg(target));
    EXPECT_TRUE(world.daemon().waitForOutput("is connecting", 5000));

    status = runCommand({ QStringLiteral("--status") });
    EXPECT_EQ(status.exitCode, 0) << show(status);
    EXPECT_EQ(status.out, QStringLiteral("Connected to %1\n").arg(target));
    list = runCommand({ QStringLiteral("--list") });
    EXPECT_TRUE(list.out.contains(QStringLiteral("* %1\n").arg(target))) << show(list);
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("  %1\n").arg(servers[0]))) << show(list);

    // Connecting again to the same server changes nothing and says where it is.
    connect = runCommand({ QStringLiteral("--connect") });
    EXPECT_EQ(connect.exitCode, 0) << show(connect);
    EXPECT_EQ(connect.out, QStringLiteral("Connected to %1\n").arg(target));

    const Result unknown = runCommand({ QStringLiteral("--connect"), QStringLiteral("Atlantis") });
    EXPECT_EQ(unknown.exitCode, 2) << show(unknown);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("There is no server named \"Atlantis\""))) << show(unknown);
    status = runCommand({ QStringLiteral("--status") });
    EXPECT_EQ(status.exitCode, 0) << "an unknown name leaves the connection alone: " << show(status);

    // Switching servers leaves the first one and connects the other.
    connect = runCommand({ QStringLiteral("--connect"), servers[0] });
    EXPECT_EQ(connect.exitCode, 0) << show(connect);
    EXPECT_EQ(connect.out, QStringLiteral("Connected to %1\n").arg(servers[0]));

    const Result disconnect = runCommand({ QStringLiteral("--disconnect") });
    EXPECT_EQ(disconnect.exitCode, 0) << show(disconnect);
    EXPECT_EQ(disconnect.out, QStringLiteral("Not running\n"));
    status = runCommand({ QStringLiteral("--status") });
    EXPECT_EQ(status.exitCode, 3) << show(status);

    // The command line speaks the user's language; what the client reports comes in the client's.
    QProcessEnvironment russian = QProcessEnvironment::systemEnvironment();
    russian.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    russian.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const Result translated = runCommand({ QStringLiteral("--connect"), QStringLiteral("Atlantis") }, russian);
    EXPECT_EQ(translated.exitCode, 2) << show(translated);
    EXPECT_TRUE(translated.err.contains(QStringLiteral("Список серверов: «lumenharbor --list»."))) << show(translated);
}

// The setting as the Account screen's switch changes it: stored, printed, and sent to the daemon
// of a connected tunnel at once.
TEST_F(CommandLineProcessTest, AllowLanChangesTheSettingAndTellsTheDaemon)
{
    ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    SignedInWorld& world = *s_world;
    startClient(world.environment());
    Result connect = runCommand({ QStringLiteral("--connect") });
    ASSERT_EQ(connect.exitCode, 0) << show(connect);

    Result lan = runCommand({ QStringLiteral("--allow-lan"), QStringLiteral("on") });
    EXPECT_EQ(lan.exitCode, 0) << show(lan);
    EXPECT_EQ(lan.out, QStringLiteral("Local network access is on\n"));
    EXPECT_TRUE(world.daemon().waitForOutput("Simulated local network access allowed", 5000));
    // Asked again, nothing changes.
    lan = runCommand({ QStringLiteral("--allow-lan"), QStringLiteral("on") });
    EXPECT_EQ(lan.out, QStringLiteral("Local network access is on\n"));

    const QByteArray refused = "Simulated local network access not allowed";
    const int offBefore = world.daemon().output().count(refused);
    lan = runCommand({ QStringLiteral("--allow-lan"), QStringLiteral("off") });
    EXPECT_EQ(lan.exitCode, 0) << show(lan);
    EXPECT_EQ(lan.out, QStringLiteral("Local network access is off\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.daemon().output().count(refused) > offBefore; }, 5000))
        << world.daemon().output().toStdString();

    QProcessEnvironment russian = QProcessEnvironment::systemEnvironment();
    russian.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    russian.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const Result usage = runCommand({ QStringLiteral("--allow-lan"), QStringLiteral("yes") }, russian);
    EXPECT_EQ(usage.exitCode, 2) << show(usage);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("--allow-lan принимает только on или off"))) << show(usage);

    const Result disconnect = runCommand({ QStringLiteral("--disconnect") });
    EXPECT_EQ(disconnect.exitCode, 0) << show(disconnect);
}

TEST_F(CommandLineProcessTest, ConnectStartsAClientInTheTray)
{
    ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    SignedInWorld& world = *s_world;
    ASSERT_FALSE(QFile::exists(instanceSocket()));

    const Result connect = runCommand({ QStringLiteral("--connect") }, world.environment());
    EXPECT_EQ(connect.exitCode, 0) << show(connect);
    // The server selected when the client was last used (the tests share one settings store).
    EXPECT_TRUE(connect.out.startsWith(QStringLiteral("Connected to "))) << show(connect);
    EXPECT_TRUE(world.servers().contains(connect.out.mid(13).trimmed())) << show(connect);
    // The client stays behind in the tray, connected.
    const Result status = runCommand({ QStringLiteral("--status") });
    EXPECT_EQ(status.exitCode, 0) << show(status);
    ASSERT_TRUE(instancePid().has_value());
}

// A connection that takes longer than a few seconds is still waited for: the daemon is held still
// while the command waits and let go six seconds later, and the command ends connected.
TEST_F(CommandLineProcessTest, ConnectWaitsForASlowConnection)
{
    ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    SignedInWorld& world = *s_world;
    startClient(world.environment());
    ASSERT_EQ(runCommand({ QStringLiteral("--disconnect") }).exitCode, 0);
    const QString target = world.servers().at(1);

    HeldProcess daemon(world.daemon().process().processId());
    ASSERT_TRUE(daemon.isHeld());
    QTimer::singleShot(6000, [&daemon] { daemon.release(); });
    const Result connect = runCommandInEventLoop({ QStringLiteral("--connect"), target });
    daemon.release();
    EXPECT_EQ(connect.exitCode, 0) << show(connect);
    EXPECT_EQ(connect.out, QStringLiteral("Connected to %1\n").arg(target));
}

// The daemon restarts while the command waits for the client to leave the current server, before
// its own attempt has started: the error of the lost daemon is not the attempt's, and the command
// connects once the daemon is back.
TEST_F(CommandLineProcessTest, ConnectOutlivesADaemonRestartBeforeItsAttempt)
{
    ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    SignedInWorld& world = *s_world;
    startClient(world.environment());
    const QStringList& servers = world.servers();
    const Result first = runCommand({ QStringLiteral("--connect"), servers.at(0) });
    ASSERT_EQ(first.exitCode, 0) << show(first);

    // Held still, the daemon leaves the client disconnecting from the first server.
    const LogCapture capture;
    auto daemon = std::make_unique<HeldProcess>(world.daemon().process().processId());
    ASSERT_TRUE(daemon->isHeld());
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess command;
    QSignalSpy finished(&command, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    command.start(TestPaths::program(QStringLiteral("lumenharbor")), { QStringLiteral("--connect"), servers.at(1) });
    ASSERT_TRUE(QTest::qWaitFor(
        [&capture] { return !capture.linesContaining(QStringLiteral("Send VPN_DISCONNECT")).isEmpty(); }, 30000))
        << capture.text().toStdString();

    // The daemon dies and starts again.
    ::kill(static_cast<pid_t>(world.daemon().process().processId()), SIGKILL);
    daemon.reset();
    ASSERT_TRUE(world.daemon().process().waitForFinished(15000));
    ASSERT_TRUE(world.daemon().start());

    ASSERT_TRUE(finished.wait(90000));
    const Result connect { command.exitCode(), QString::fromUtf8(command.readAllStandardOutput()),
        QString::fromUtf8(command.readAllStandardError()) };
    EXPECT_EQ(connect.exitCode, 0) << show(connect) << capture.text().toStdString();
    EXPECT_EQ(connect.out, QStringLiteral("Connected to %1\n").arg(servers.at(1)));
    EXPECT_FALSE(capture.linesContaining(QStringLiteral("closed the connection")).isEmpty())
        << "the lost daemon's error reached the client before its attempt";
}
