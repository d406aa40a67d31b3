// The client program on the instance command channel: the tray probe, a second launch, the
// running client answering, and the channel's name or the client taken by another user first.
// The test runner gives this program's clients a name suffix of their own, so an installed client
// on the same machine is neither reached nor disturbed; the channel stays in /tmp (no
// XDG_RUNTIME_DIR), where another user can take its name.
#include "TestPaths.h"

#include "ipc/ApplicationController.h"
#include "ipc/InstanceResponder.h"
#include "ipc/MessagesStream.h"
#include "ipc/NameSuffix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

std::string show(const ProgramRun& run)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3").arg(run.exitCode).arg(run.out, run.err).toStdString();
}

// One run of the program, waited for in the event loop so that a channel served by this process
// keeps answering. `prefix` runs it through another program (as another user).
ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& env, const QStringList& prefix = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    QStringList command = prefix;
    command << TestPaths::program(QStringLiteral("lumenharbor")) << arguments;
    process.start(command.takeFirst(), command);
    if (!waitForExit(process)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

// This user's environment without a runtime directory: the channel is the one in /tmp.
QProcessEnvironment tmpChannelEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

// `nobody`, who takes names in /tmp before this user does (or runs the client), and a third user
// who runs the program beside nobody's client: root reaches every user's guard, so only another
// plain user learns that the guard is not its own.
struct OtherUsers {
    uid_t uid = 0;
    gid_t gid = 0;
    QStringList asNobody;
    uid_t strangerUid = 65533;
    QStringList asStranger;
};

std::optional<OtherUsers> otherUsers()
{
    const passwd* user = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || !user || !nogroup || setpriv.isEmpty()) {
        return std::nullopt;
    }
    OtherUsers users;
    users.uid = user->pw_uid;
    users.gid = nogroup->gr_gid;
    users.asNobody = QStringList { setpriv, QStringLiteral("--reuid=%1").arg(users.uid),
        QStringLiteral("--regid=%1").arg(users.gid), QStringLiteral("--clear-groups") };
    users.asStranger = QStringList { setpriv, QStringLiteral("--reuid=%1").arg(users.strangerUid),
        QStringLiteral("--regid=%1").arg(users.strangerUid), QStringLiteral("--clear-groups") };
    return users;
}

// Another user's process listening at `path`, forked and dropped to that user before it binds. It
// greets every connection with `greeting` at once (a reply a trusting sender would print), reads
// until the other end closes, and reports how many bytes it got.
class ForeignListener {
public:
    ForeignListener(const QString& path, const OtherUsers& user, const QByteArray& greeting)
        : m_path(QFile::encodeName(path))
    {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            return;
        }
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(),
            std::min(sizeof(address.sun_path) - 1, static_cast<std::size_t>(m_path.size())));
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls from here: the parent has threads.
            ::close(report[0]);
            // Open to every user, as a squatter wants.
            ::umask(0);
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0 || listener < 0
                || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
                || ::listen(listener, 16) != 0) {
                ::_exit(2);
            }
            (void)!::write(report[1], "L", 1);
            for (;;) {
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection < 0) {
                    continue;
                }
                // A sender that has already left must not end the listener with SIGPIPE.
                (void)!::send(
                    connection, greeting.constData(), static_cast<std::size_t>(greeting.size()), MSG_NOSIGNAL);
                char buffer[512];
                unsigned char received = 0;
                ssize_t read = 0;
                while ((read = ::read(connection, buffer, sizeof(buffer))) > 0) {
                    received = static_cast<unsigned char>(std::min<ssize_t>(received + read, 255));
                }
                ::close(connection);
                (void)!::write(report[1], &received, 1);
            }
        }
        ::close(report[1]);
        m_report = report[0];
        char ready = 0;
        m_listening = m_pid > 0 && readByte(&ready, 10000) && ready == 'L';
    }

    ~ForeignListener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0) {
            ::close(m_report);
        }
        ::unlink(m_path.constData());
    }

    bool isListening() const { return m_listening; }

    // The bytes each of the next `count` connections sent (at most 255 each).
    std::vector<int> received(int count)
    {
        std::vector<int> counts;
        char byte = 0;
        while (static_cast<int>(counts.size()) < count && readByte(&byte, 10000)) {
            counts.push_back(static_cast<unsigned char>(byte));
        }
        return counts;
    }

private:
    bool readByte(char* byte, int timeoutMs) const
    {
        pollfd descriptor { m_report, POLLIN, 0 };
        return ::poll(&descriptor, 1, timeoutMs) == 1 && ::read(m_report, byte, 1) == 1;
    }

    const QByteArray m_path;
    pid_t m_pid = -1;
    int m_report = -1;
    bool m_listening = false;
};

// The guard of this program's clients held by `nobody`, as when another user's client runs.
class ForeignGuard {
public:
    explicit ForeignGuard(const OtherUsers& user)
    {
        QStringList command = user.asNobody;
        command << QStringLiteral(RUNGUARD_HOLDER) << guardKey();
        m_holder.start(command.takeFirst(), command);
        m_held = m_holder.waitForReadyRead(10000) && m_holder.readLine().trimmed() == QByteArray("held");
    }
    ~ForeignGuard()
    {
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(10000)) {
            m_holder.kill();
            m_holder.waitForFinished();
        }
    }
    bool isHeld() const { return m_held; }

private:
    QProcess m_holder;
    bool m_held = false;
};

// A home of the stranger's own: a copy of the X server's cookie, a log directory, a runtime
// directory and a place for settings, all removed with the object.
class StrangerHome {
public:
    explicit StrangerHome(const OtherUsers& users)
        : m_uid(users.strangerUid)
    {
        const QDir root(m_directory.path());
        const QString cookie = root.filePath(QStringLiteral("Xauthority"));
        m_valid = m_directory.isValid()
            && QFile::setPermissions(root.path(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther)
            && QFile::copy(qEnvironmentVariable("XAUTHORITY"), cookie);
        for (const QString& name : { QStringLiteral("user"), QStringLiteral("logs"), QStringLiteral("runtime") }) {
            m_valid = m_valid && root.mkdir(name)
                && QFile::setPermissions(
                    root.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        for (const QString& name : { QStringLiteral("Xauthority"), QStringLiteral("user"), QStringLiteral("logs"),
                 QStringLiteral("runtime") }) {
            m_valid = m_valid
                && ::chown(QFile::encodeName(root.filePath(name)).constData(), users.strangerUid, users.strangerUid)
                    == 0;
        }
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("user")));
        m_environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        m_environment.remove(QStringLiteral("XDG_DATA_HOME"));
        m_environment.insert(QStringLiteral("XAUTHORITY"), cookie);
        m_environment.insert(QStringLiteral("LUMENHARBOR_LOG_DIR"), root.filePath(QStringLiteral("logs")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    }

    // Qt falls back to a runtime directory of its own in /tmp when a process of the stranger (the
    // client's tray probe, started from another working directory) does not find the one given.
    ~StrangerHome()
    {
        const passwd* entry = ::getpwuid(m_uid);
        const QByteArray fallback = QByteArray("/tmp/runtime-") + (entry ? QByteArray(entry->pw_name) : QByteArray());
        struct stat status { };
        if (::lstat(fallback.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == m_uid) {
            QDir(QFile::decodeName(fallback)).removeRecursively();
        }
    }

    bool isValid() const { return m_valid; }
    // The home's root, which belongs to this process's user.
    QString path() const { return m_directory.path(); }
    const QProcessEnvironment& environment() const { return m_environment; }

private:
    const uid_t m_uid;
    QTemporaryDir m_directory;
    bool m_valid = false;
    QProcessEnvironment m_environment;
};

class AnotherUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_users = otherUsers();
        if (!m_users) {
            GTEST_SKIP() << "needs root, setpriv and the user nobody to act as another user";
        }
        // This process's channel is the one in /tmp too.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    QString channel() const { return ApplicationController::socketName(NameSuffix::fromEnvironment()); }
    // What a sender that believed the listener would print.
    static QByteArray fakeReply()
    {
        return MessagesStream::serialize(
            InstanceReply(InstanceReply::Outcome::Done, QStringLiteral("Connected to Tokyo"), true).toMessage());
    }

    std::optional<OtherUsers> m_users;
};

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

// A reply is another process's text; an escape sequence in it would be the terminal's command
// (a window title, a cleared screen, a faked line).
TEST(InstanceChannelTest, RepliesReachTheTerminalWithoutControlCharacters)
{
    const QString suffix = NameSuffix::fromEnvironment();
    ApplicationController controller(suffix, nullptr);
    ASSERT_TRUE(controller.isListening());
    QObject::connect(&controller, &ApplicationController::requestReceived, &controller,
        [](const InstanceRequest& request, InstanceResponder* responder) {
            const QString text = QStringLiteral("Connected to \x1b]0;owned\x07Tokyo\r\nConnected to Oslo");
            if (request.command() == InstanceRequest::Command::List) {
                responder->reply(InstanceReply(InstanceReply::Outcome::Done, text, true,
                    { { QStringLiteral("\x1b[2JOslo"), true },
                        { QString(QChar(0x9b)) + QStringLiteral("31mTokyo"), false } }));
            } else {
                responder->reply(InstanceReply(InstanceReply::Outcome::Done, text, true));
            }
        });

    const ProgramRun status = runProgram({ QStringLiteral("--status") }, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(status.exitCode, 0) << show(status);
    EXPECT_EQ(status.out, QStringLiteral("Connected to ]0;ownedTokyoConnected to Oslo\n"));
    const ProgramRun list = runProgram({ QStringLiteral("--list") }, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(list.exitCode, 0) << show(list);
    EXPECT_EQ(list.out, QStringLiteral("* [2JOslo\n  31mTokyo\n"));
}

struct ForeignChannelCase {
    const char* name;
    QStringList arguments;
    // Whether `nobody`'s client also holds the single-instance guard.
    bool clientRuns;
    const char* message;
};

class ForeignChannelTest : public AnotherUserTest, public ::testing::WithParamInterface<ForeignChannelCase> { };

TEST_P(ForeignChannelTest, CommandLineSendsNothingAndBelievesNothing)
{
    ASSERT_FALSE(QFile::exists(channel()));
    ForeignListener listener(channel(), *m_users, fakeReply());
    ASSERT_TRUE(listener.isListening());
    std::optional<ForeignGuard> guard;
    if (GetParam().clientRuns) {
        guard.emplace(*m_users);
        ASSERT_TRUE(guard->isHeld());
    }

    // Beside nobody's client, the program runs as a third user, who cannot reach that client's guard.
    QProcessEnvironment env = tmpChannelEnvironment();
    if (GetParam().clientRuns) {
        env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    }
    const ProgramRun run
        = runProgram(GetParam().arguments, env, GetParam().clientRuns ? m_users->asStranger : QStringList());
    EXPECT_NE(run.exitCode, 0) << show(run);
    EXPECT_NE(run.exitCode, -1) << show(run);
    EXPECT_TRUE(run.out.isEmpty()) << show(run);
    EXPECT_FALSE(run.err.contains(QStringLiteral("Tokyo"))) << show(run);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << show(run);
    // The one connection made, which carried nothing.
    EXPECT_EQ(listener.received(1), std::vector<int> { 0 });
}

INSTANTIATE_TEST_SUITE_P(Commands, ForeignChannelTest,
    ::testing::Values(ForeignChannelCase { "Status", { QStringLiteral("--status") }, false,
                          "Another user's program listens at /tmp/" },
        ForeignChannelCase { "ConnectNamed", { QStringLiteral("--connect"), QStringLiteral("Tokyo") }, false,
            "Another user's program listens at /tmp/" },
        ForeignChannelCase { "List", { QStringLiteral("--list") }, false, "Another user's program listens at /tmp/" },
        ForeignChannelCase { "StatusWhileTheirClientRuns", { QStringLiteral("--status") }, true,
            "Lumenharbor is running for another user" },
        ForeignChannelCase { "ConnectWhileTheirClientRuns", { QStringLiteral("--connect"), QStringLiteral("Tokyo") },
            true, "Lumenharbor is running for another user" }),
    [](const ::testing::TestParamInfo<ForeignChannelCase>& info) { return std::string(info.param.name); });

TEST_F(AnotherUserTest, TrayProbeAndSecondLaunchSendNothingToAnotherUser)
{
    ForeignListener listener(channel(), *m_users, fakeReply());
    ASSERT_TRUE(listener.isListening());
    // Fire-and-forget commands: the direct calls, then the probe process.
    EXPECT_FALSE(ApplicationController::fireShowWindow(NameSuffix::fromEnvironment()));
    EXPECT_FALSE(ApplicationController::fireSystemTrayIconUnavailable(NameSuffix::fromEnvironment()));
    const ProgramRun probe = runProgram({ QStringLiteral("--test-tray-icon") }, tmpChannelEnvironment());
    EXPECT_EQ(probe.exitCode, 0) << show(probe);
    EXPECT_EQ(listener.received(3), (std::vector<int> { 0, 0, 0 }));
}

TEST_F(AnotherUserTest, WindowThatCannotListenSaysWhoHoldsTheName)
{
    ForeignListener listener(channel(), *m_users, fakeReply());
    ASSERT_TRUE(listener.isListening());
    // Root may replace anybody's entry in /tmp; the stranger, like every user, may not.
    StrangerHome home(*m_users);
    ASSERT_TRUE(home.isValid());
    // The runtime directory by a relative name, which the channel does not take (it would move
    // with the working directory) while Qt still finds its runtime directory: the channel is the
    // one in /tmp.
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("runtime"));
    QProcess client;
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(home.path());
    QStringList command = m_users->asStranger;
    command << TestPaths::program(QStringLiteral("lumenharbor")) << QStringLiteral("--tray");
    client.start(command.takeFirst(), command);
    // Every log line is echoed to standard output.
    const QByteArray expected = QStringLiteral("Another user (uid %1) holds the instance channel %2")
                                    .arg(m_users->uid)
                                    .arg(channel())
                                    .toUtf8();
    QByteArray out;
    const auto logged = [&] {
        out += client.readAllStandardOutput();
        return out.contains(expected) || client.state() == QProcess::NotRunning;
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, 30000));
    EXPECT_TRUE(out.contains(expected)) << out.toStdString();

    // The stranger's command line beside its own window refuses the listener all the same.
    const ProgramRun status = runProgram({ QStringLiteral("--status") }, env, m_users->asStranger);
    EXPECT_EQ(status.exitCode, 1) << show(status);
    EXPECT_TRUE(status.err.contains(QStringLiteral("Another user's program listens at %1").arg(channel())))
        << show(status);
    EXPECT_EQ(listener.received(1), std::vector<int> { 0 });

    client.terminate();
    EXPECT_TRUE(client.waitForFinished(15000));
}

TEST_F(AnotherUserTest, LaunchBesideAnotherUsersClientSaysSo)
{
    ForeignGuard guard(*m_users);
    ASSERT_TRUE(guard.isHeld());
    StrangerHome home(*m_users);
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment stranger = home.environment();

    // From a terminal, or where nothing can show a window: the line and the exit code, at once.
    QProcessEnvironment headless = stranger;
    headless.remove(QStringLiteral("DISPLAY"));
    headless.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const ProgramRun plain = runProgram({}, headless, m_users->asStranger);
    EXPECT_EQ(plain.exitCode, 1) << show(plain);
    EXPECT_EQ(plain.err, QStringLiteral("lumenharbor: Lumenharbor is already running for another user\n"))
        << show(plain);
    headless.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    headless.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const ProgramRun russian = runProgram({}, headless, m_users->asStranger);
    EXPECT_EQ(russian.exitCode, 1) << show(russian);
    EXPECT_EQ(russian.err, QStringLiteral("lumenharbor: Lumenharbor уже запущен другим пользователем\n"))
        << show(russian);

    // From the desktop's menu (standard error goes nowhere a user looks): a window says it too.
    QProcessEnvironment desktop = stranger;
    desktop.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ASSERT_FALSE(desktop.value(QStringLiteral("DISPLAY")).isEmpty()) << "runs on the tests' X server";
    QProcess launch;
    launch.setProcessEnvironment(desktop);
    QStringList command = m_users->asStranger;
    command << TestPaths::program(QStringLiteral("lumenharbor"));
    launch.start(command.takeFirst(), command);
    const auto windowShown = [&launch] {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
        tree.waitForFinished(5000);
        return launch.state() == QProcess::NotRunning || tree.readAllStandardOutput().contains("\"Lumenharbor\"");
    };
    ASSERT_TRUE(QTest::qWaitFor(windowShown, 30000));
    EXPECT_EQ(launch.state(), QProcess::Running) << "the window stays until the user closes it\n"
                                                 << launch.readAllStandardError().toStdString();
    EXPECT_TRUE(launch.readAllStandardError().contains("Lumenharbor is already running for another user"));
    launch.terminate();
    EXPECT_TRUE(launch.waitForFinished(10000));
}
