// `lumenharbor --exclude COMMAND [ARG...]` and `lumenharbor --excluded` as a user runs them, against a
// stand-in of the daemon's exclusion socket at its installed place. Runs in mount namespaces of its
// own with an empty /run (tests/support/private-tmp.sh --run), so that place is this test's alone.
#include "ExclusionSocketStandin.h"
#include "SimulatedDaemon.h"
#include "TestPaths.h"

#include "ipc/DaemonSocketPlace.h"
#include "ipc/ExclusionChannel.h"
#include "ipc/NameSuffix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Answer = ExclusionSocketStandin::Answer;

const QString suffix = QStringLiteral("-exclude-command-line-%1").arg(::getpid());

// The defaults double as the failure value: runCommand returns Result {} when the client times
// out, so an exit code of -1 there means it did not finish or did not exit normally.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

std::string show(const Result& result)
{
    // The two-argument arg fills %2 and %3 in one pass, so a percent sign in the client's stdout
    // cannot be taken for the next placeholder.
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(result.exitCode)
        .arg(result.out, result.err)
        .toStdString();
}

// Runs the command line in the event loop, so that the stand-in in this process can answer it.
QProcessEnvironment environment(const QString& nameSuffix)
{
    // The whole environment of the test is inherited; only the suffix variable is added, so the
    // client looks for the sockets under that suffix.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(NameSuffix::variable), nameSuffix);
    return env;
}

Result runCommand(const QStringList& arguments, const QString& language = QString(), const QString& nameSuffix = suffix)
{
    QProcess process;
    QProcessEnvironment env = environment(nameSuffix);
    // An empty language keeps the inherited locale; LC_ALL is set next to LANG because it takes
    // precedence over LANG.
    if (!language.isEmpty()) {
        env.insert(QStringLiteral("LANG"), language);
        env.insert(QStringLiteral("LC_ALL"), language);
    }
    process.setProcessEnvironment(env);
    // QSignalSpy can only record arguments of registered types, and finished carries a
    // QProcess::ExitStatus.
    qRegisterMetaType<QProcess::ExitStatus>();
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    process.start(TestPaths::program(QStringLiteral("lumenharbor")), arguments);
    // After 30 s the client is killed and reaped, and the empty Result is returned.
    if (!finished.wait(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A client ended by a signal reports -1; both streams are read only after it finished and are
    // decoded as UTF-8.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

// Reads the PPid line of /proc/<pid>/status: "PPid:\t1234" gives mid(5) "\t1234", trimmed to 1234;
// nullopt if the process is gone or the line is absent.
std::optional<pid_t> parentOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:")) {
            return static_cast<pid_t>(line.mid(5).trimmed().toInt());
        }
    }
    return std::nullopt;
}

// One entry of a list reply, with the three keys the client formats into a line.
QVariantMap process(qint64 pid, const QString& name, const QString& command)
{
    return { { QStringLiteral("pid"), pid }, { QStringLiteral("name"), name }, { QStringLiteral("command"), command } };
}

// A reply holding only "error"; the cases expect the client to print its text after "lumenharbor:
// " and exit 1.
QVariantMap errorMessage(const QString& text)
{
    return { { QStringLiteral("error"), text } };
}

// The daemon's socket directory as the service manager makes it, in this test's own /run.
class ExcludeCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Root and the private mounts are required because the socket directory is made at its
        // installed place under /run.
        ASSERT_EQ(qgetenv("LUMENHARBOR_PRIVATE_RUN"), QByteArray("1")) << "run through ctest (private /tmp and /run)";
        ASSERT_EQ(::geteuid(), 0u);
        ASSERT_TRUE(QDir().mkpath(DaemonSocketPlace::defaultDirectory));
        // The mode is set explicitly because mkpath's result depends on the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(DaemonSocketPlace::defaultDirectory).constData(), 0755), 0);
        ASSERT_TRUE(work.isValid());
    }

    // Listens from now on; `answer` says what every request gets.
    void listen(std::function<Answer(const QVariantMap&, const PeerCredentials&)> script)
    {
        // Nothing listens until a test calls this, so tests that never do see an empty socket
        // place and get "not running".
        standin.emplace(DaemonSocketPlace(suffix).exclusionSocketName());
        ASSERT_TRUE(standin->isListening());
        // The script is called once per request with the connecting peer's credentials and returns
        // what is sent back.
        standin->setScript(std::move(script));
    }

    // Held in an optional so that construction, and with it listening, waits for listen.
    std::optional<ExclusionSocketStandin> standin;
    QTemporaryDir work;
};

TEST_F(ExcludeCommandLineTest, CommandRunsOnceItsProcessIsExcludedAndGivesItsStatus)
{
    // The process the daemon is asked about must be a child of the asking one that has not yet
    // run anything: checked while the request is being answered.
    std::optional<pid_t> askedPid;
    std::optional<pid_t> itsParent;
    std::optional<pid_t> peerPid;
    QString itsProgram;
    // Everything is captured by reference and filled while the request is answered, then checked
    // after the client has exited.
    listen([&](const QVariantMap& request, const PeerCredentials& peer) {
        askedPid = static_cast<pid_t>(request.value(QStringLiteral("pid")).toLongLong());
        // Looked up during the answer, while the asked process still exists and is waiting for the
        // reply before running the command.
        itsParent = parentOf(*askedPid);
        peerPid = peer.pid();
        // The executable link still naming lumenharbor shows the process has not yet replaced
        // itself with the command.
        itsProgram = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(*askedPid));
        return Answer { QVariantMap { { QStringLiteral("excluded"), static_cast<qint64>(*askedPid) } }, {} };
    });

    // Everything after --exclude is the command's, options of this program included.
    const Result result = runCommand({ QStringLiteral("--exclude"), QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("echo \"$$ $0 $1\"; exit 7"), QStringLiteral("--noop"), QStringLiteral("--status") });

    // The command's own exit status, 7, is the client's.
    EXPECT_EQ(result.exitCode, 7) << show(result);
    ASSERT_TRUE(askedPid);
    // sh -c gives the first extra argument to $0, so "--noop" and "--status" reach the command
    // untouched; $$ equal to the asked pid shows the command replaced the excluded process itself.
    EXPECT_EQ(result.out, QStringLiteral("%1 --noop --status\n").arg(*askedPid))
        << "the command runs in the excluded process";
    EXPECT_EQ(result.err, QString());
    // The asked process is a child of the client that connected, so the client asks about a
    // process it started.
    EXPECT_EQ(itsParent, peerPid);
    EXPECT_EQ(QFileInfo(itsProgram).fileName(), QStringLiteral("lumenharbor")) << "not yet the command";
}

struct RunCase {
    const char* name;
    // What the daemon says; nothing: no daemon.
    std::optional<Answer> answer;
    // The command after --exclude; "WORK" stands for the test's directory.
    QStringList command;
    int exitCode;
    QString err;
    // Whether the command left its mark (a file "ran" in the test's directory).
    bool ran;
};

std::ostream& operator<<(std::ostream& stream, const RunCase& c)
{
    return stream << c.name;
}

// The -1 is never sent: the script in ExitsAsTheCommandOrTheDaemonSays overwrites "excluded" with
// the pid asked about.
const Answer excludedAnyone { QVariantMap { { QStringLiteral("excluded"), -1 } }, {} };

// Exit codes: 1 for any daemon problem, the command's own status when it ran, 128 + 15 = 143 when
// it died of SIGTERM, 127 when the program is not found, 126 when it cannot be executed; Answer {}
// has neither a message nor bytes and, like Garbage's raw bytes, counts as no answer.
const RunCase runCases[] = {
    { "Refused", Answer { errorMessage(QStringLiteral("Process 12 belongs to another user")), {} },
        { QStringLiteral("touch"), QStringLiteral("WORK/ran") }, 1,
        QStringLiteral("lumenharbor: Process 12 belongs to another user\n"), false },
    { "NoDaemon", std::nullopt, { QStringLiteral("touch"), QStringLiteral("WORK/ran") }, 1,
        QStringLiteral("lumenharbor: the Lumenharbor daemon is not running\n"), false },
    { "ClosedWithoutReply", Answer {}, { QStringLiteral("touch"), QStringLiteral("WORK/ran") }, 1,
        QStringLiteral("lumenharbor: the Lumenharbor daemon did not answer\n"), false },
    { "Garbage", Answer { std::nullopt, QByteArrayLiteral("HEADnonsenseTAIL") },
        { QStringLiteral("touch"), QStringLiteral("WORK/ran") }, 1,
        QStringLiteral("lumenharbor: the Lumenharbor daemon did not answer\n"), false },
    { "Ran", excludedAnyone, { QStringLiteral("touch"), QStringLiteral("WORK/ran") }, 0, QString(), true },
    { "KilledBySignal", excludedAnyone,
        { QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("touch WORK/ran; kill -TERM $$") }, 128 + 15,
        QString(), true },
    { "NotFound", excludedAnyone, { QStringLiteral("WORK/no-such-program") }, 127,
        QStringLiteral("lumenharbor: cannot run WORK/no-such-program: No such file or directory\n"), false },
    { "NotInPath", excludedAnyone, { QStringLiteral("lumenharbor-no-such-program") }, 127,
        QStringLiteral("lumenharbor: cannot run lumenharbor-no-such-program: No such file or directory\n"), false },
    { "NotExecutable", excludedAnyone, { QStringLiteral("WORK/not-executable") }, 126,
        QStringLiteral("lumenharbor: cannot run WORK/not-executable: Permission denied\n"), false },
};

class ExcludeRunTest : public ExcludeCommandLineTest, public ::testing::WithParamInterface<RunCase> { };

TEST_P(ExcludeRunTest, ExitsAsTheCommandOrTheDaemonSays)
{
    const RunCase& c = GetParam();
    if (c.answer) {
        const Answer answer = *c.answer;
        listen([answer](const QVariantMap& request, const PeerCredentials&) {
            // Copied because the captured answer is const inside the lambda.
            Answer reply = answer;
            // The reply names the process asked about.
            if (reply.message && reply.message->contains(QStringLiteral("excluded"))) {
                reply.message->insert(QStringLiteral("excluded"), request.value(QStringLiteral("pid")));
            }
            return reply;
        });
    }
    // A script that, if it ever ran, would leave "ran" next to itself; NotExecutable expects it
    // not to.
    QFile notExecutable(work.filePath(QStringLiteral("not-executable")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    notExecutable.close();
    // Owner read and write without any execute bit, so running it fails with "Permission denied"
    // and exit code 126.
    ASSERT_TRUE(notExecutable.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

    QStringList arguments { QStringLiteral("--exclude") };
    for (const QString& argument : c.command) {
        // Each occurrence of WORK becomes the temporary directory's path; the expected stderr is
        // treated the same way below.
        arguments.append(QString(argument).replace(QStringLiteral("WORK"), work.path()));
    }
    const Result result = runCommand(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << show(result);
    EXPECT_EQ(result.err, QString(c.err).replace(QStringLiteral("WORK"), work.path()));
    // The "ran" file is the only proof that the command itself was executed.
    EXPECT_EQ(QFile::exists(work.filePath(QStringLiteral("ran"))), c.ran);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ExcludeRunTest, ::testing::ValuesIn(runCases),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

struct ListCase {
    const char* name;
    std::optional<QVariantMap> reply;
    int exitCode;
    QString out;
    QString err;
};

std::ostream& operator<<(std::ostream& stream, const ListCase& c)
{
    return stream << c.name;
}

// Columns: pids right-aligned to the widest, 10433 (five digits); two spaces; names padded to the
// longest, "Web Content" (11) plus two, so "steam" gets 8 spaces; an empty command leaves no
// padding; the escape byte is dropped from the printed command.
const ListCase listCases[] = {
    { "Processes",
        QVariantMap { { QStringLiteral("processes"),
            QVariantList { process(812, QStringLiteral("steam"), QStringLiteral("/usr/bin/steam -silent")),
                process(10433, QStringLiteral("Web Content"), QString()),
                process(10440, QStringLiteral("ssh"), QStringLiteral("ssh nas.local \x1b[2J")) } } },
        0,
        QStringLiteral("  812  steam        /usr/bin/steam -silent\n"
                       "10433  Web Content\n"
                       "10440  ssh          ssh nas.local [2J\n"),
        QString() },
    { "NoProcesses", QVariantMap { { QStringLiteral("processes"), QVariantList() } }, 0,
        QStringLiteral("No applications run outside the tunnel\n"), QString() },
    { "Error", errorMessage(QStringLiteral("Not allowed")), 1, QString(),
        QStringLiteral("lumenharbor: Not allowed\n") },
    { "NoDaemon", std::nullopt, 1, QString(), QStringLiteral("lumenharbor: the Lumenharbor daemon is not running\n") },
};

class ExcludedListTest : public ExcludeCommandLineTest, public ::testing::WithParamInterface<ListCase> { };

TEST_P(ExcludedListTest, PrintsTheProcesses)
{
    const ListCase& c = GetParam();
    // Records the request so the test can check the client sends exactly a list request.
    std::optional<QVariantMap> received;
    if (c.reply) {
        const QVariantMap reply = *c.reply;
        listen([&received, reply](const QVariantMap& request, const PeerCredentials&) {
            received = request;
            return Answer { reply, {} };
        });
    }
    const Result result = runCommand({ QStringLiteral("--excluded") });
    EXPECT_EQ(result.exitCode, c.exitCode) << show(result);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.reply) {
        EXPECT_EQ(received, (QVariantMap { { QStringLiteral("request"), QStringLiteral("list") } }));
    }
}

// The daemon's problems come from the library's catalogue, the rest from the client's.
TEST_F(ExcludeCommandLineTest, RussianTexts)
{
    // Asked before listen, so the Russian "not running" text comes from the missing socket.
    const Result absent = runCommand({ QStringLiteral("--excluded") }, QStringLiteral("ru_RU.UTF-8"));
    EXPECT_EQ(absent.exitCode, 1) << show(absent);
    EXPECT_EQ(absent.err, QStringLiteral("lumenharbor: служба Lumenharbor не запущена\n"));
    listen([](const QVariantMap&, const PeerCredentials&) {
        return Answer { QVariantMap { { QStringLiteral("processes"), QVariantList() } }, {} };
    });
    const Result empty = runCommand({ QStringLiteral("--excluded") }, QStringLiteral("ru_RU.UTF-8"));
    EXPECT_EQ(empty.exitCode, 0) << show(empty);
    EXPECT_EQ(empty.out, QStringLiteral("Вне туннеля не работает ни одно приложение\n"));
}

INSTANTIATE_TEST_SUITE_P(Replies, ExcludedListTest, ::testing::ValuesIn(listCases),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Wrong uses of the two options, told before anything is asked or run.
TEST_F(ExcludeCommandLineTest, UsageErrors)
{
    // Usage errors exit 2 with empty stdout; "--exclude=touch" still counts as no command, so the
    // command must follow as separate arguments.
    const QString needsCommand = QStringLiteral(
        "lumenharbor: --exclude needs the command to run\nTry \"lumenharbor --help\" for the options.\n");
    const QString onlyOne = QStringLiteral("lumenharbor: Give only one of --status, --connect, --disconnect, --list, "
                                           "--allow-lan, --exclude and --excluded.\n");
    const struct {
        QStringList arguments;
        QString err;
    } cases[] = {
        { { QStringLiteral("--exclude") }, needsCommand },
        { { QStringLiteral("--exclude=touch"), QStringLiteral("ran") }, needsCommand },
        { { QStringLiteral("--status"), QStringLiteral("--exclude"), QStringLiteral("touch") }, onlyOne },
        { { QStringLiteral("--excluded"), QStringLiteral("--list") }, onlyOne },
    };
    for (const auto& c : cases) {
        const Result result = runCommand(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << show(result);
        EXPECT_EQ(result.err, c.err) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.out, QString());
    }
}

// The daemon program itself (its simulated exclusions keep the processes where they are): a
// command excluded through it runs and ends as it would, --excluded lists one that runs, and an
// exclusion the window ends is gone from the list.
TEST_F(ExcludeCommandLineTest, AgainstTheSimulatedDaemon)
{
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    const QString daemonSuffix = daemon.nameSuffix();

    const Result quick = runCommand({ QStringLiteral("--exclude"), QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("echo started; exit 3") },
        QString(), daemonSuffix);
    EXPECT_EQ(quick.exitCode, 3) << show(quick);
    EXPECT_EQ(quick.out, QStringLiteral("started\n"));

    // Started without waiting for it, so the command is still running while the list is asked for.
    QProcess running;
    running.setProcessEnvironment(environment(daemonSuffix));
    running.start(TestPaths::program(QStringLiteral("lumenharbor")),
        { QStringLiteral("--exclude"), QStringLiteral("sleep"), QStringLiteral("300") });
    ASSERT_TRUE(running.waitForStarted());
    // Pid right-aligned, two spaces, name "sleep", padding, then the command line; MultilineOption
    // lets ^ and $ match at each listed line.
    const QRegularExpression sleepLine(
        QStringLiteral("^ *(\\d+)  sleep +sleep 300$"), QRegularExpression::MultilineOption);
    Result listed;
    // Each poll runs a whole client; the exclusion may not be listed yet when the launcher has
    // just started.
    const bool seen = QTest::qWaitFor(
        [&] {
            listed = runCommand({ QStringLiteral("--excluded") }, QString(), daemonSuffix);
            return sleepLine.match(listed.out).hasMatch();
        },
        15000);
    ASSERT_TRUE(seen) << show(listed);
    EXPECT_EQ(listed.exitCode, 0);
    const pid_t sleepPid = static_cast<pid_t>(sleepLine.match(listed.out).captured(1).toInt());
    // The command is the launcher's child: the launcher keeps waiting on it instead of being
    // replaced by it.
    EXPECT_EQ(parentOf(sleepPid), static_cast<pid_t>(running.processId()));

    // Ended directly over the exclusion channel as the daemon's user; the list must then be empty
    // while sleep still runs.
    const ExclusionReply ended
        = ExclusionChannel(daemon.place(), SimulatedDaemon::daemonUid(), nullptr).ask(ExclusionRequest::end(sleepPid));
    EXPECT_EQ(ended.outcome(), ExclusionReply::Outcome::Done) << ended.problem().toStdString();
    const Result after = runCommand({ QStringLiteral("--excluded") }, QString(), daemonSuffix);
    EXPECT_EQ(after.out, QStringLiteral("No applications run outside the tunnel\n")) << show(after);

    // The command's end is the wrapper's.
    ::kill(sleepPid, SIGTERM);
    ASSERT_TRUE(running.waitForFinished(15000));
    // The launcher ends with 128 + SIGTERM = 143, its command's fate.
    EXPECT_EQ(running.exitCode(), 128 + SIGTERM);
}

TEST_F(ExcludeCommandLineTest, AnEndRequestToTheLauncherReachesTheCommand)
{
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    // Both signals are tried, each with a fresh launcher and command.
    for (const int signal : { SIGTERM, SIGHUP }) {
        QProcess running;
        running.setProcessEnvironment(environment(daemon.nameSuffix()));
        running.start(TestPaths::program(QStringLiteral("lumenharbor")),
            { QStringLiteral("--exclude"), QStringLiteral("sleep"), QStringLiteral("300") });
        ASSERT_TRUE(running.waitForStarted());
        const auto launcher = static_cast<pid_t>(running.processId());
        // The command runs once it is the launcher's child under its own name.
        pid_t command = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Non-numeric /proc entries give toInt() 0 and are skipped by the pid > 0 check;
                // comm must be "sleep" so the launcher's child is found only after it has become
                // the command.
                for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                    const pid_t pid = static_cast<pid_t>(entry.toInt());
                    QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
                    if (pid > 0 && parentOf(pid) == launcher && comm.open(QIODevice::ReadOnly)
                        && comm.readAll().trimmed() == "sleep") {
                        command = pid;
                        return true;
                    }
                }
                return false;
            },
            15000));
        ::kill(launcher, signal);
        ASSERT_TRUE(running.waitForFinished(15000)) << signal;
        // A normal exit with code 128 + signal means the launcher caught the signal, passed it on
        // and reported it rather than dying of it.
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(running.exitCode(), 128 + signal);
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(command))) << "the command was left running";
    }
}

} // namespace
