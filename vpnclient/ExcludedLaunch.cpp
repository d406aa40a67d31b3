#include "ExcludedLaunch.h"

#include "CommandOutput.h"
#include "ipc/ExclusionChannel.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Both ends close on exec: the read end in the child, so that a successful exec shows as the end
// of the pipe to the parent.
struct Pipe {
    int read = -1;
    int write = -1;

    bool open()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        read = ends[0];
        write = ends[1];
        return true;
    }
    static void close(int& end)
    {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
    ~Pipe()
    {
        close(read);
        close(write);
    }
};

// Only async-signal-safe calls after the fork: waits for the go-ahead, then runs the command or
// sends back why it could not.
[[noreturn]] void runChild(const Pipe& go, const Pipe& report, const sigset_t& mask, char* const argv[])
{
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    char byte = 0;
    ssize_t count = 0;
    do {
        count = ::read(go.read, &byte, 1);
    } while (count < 0 && errno == EINTR);
    if (count != 1) {
        // The parent went away, or was refused: nothing runs.
        ::_exit(ExcludedLaunch::NotFound);
    }
    ::execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report.write, &error, sizeof error);
    ::_exit(error == ENOENT ? ExcludedLaunch::NotFound : ExcludedLaunch::NotExecutable);
}

// The child's status as a shell reports it: its exit code, or 128 and the signal that ended it.
int waitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return ExcludedLaunch::NotFound;
        }
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

// The command, for the handler that passes termination requests on to it.
volatile sig_atomic_t runningChild = 0;

void passOn(int signal)
{
    if (runningChild > 0) {
        ::kill(static_cast<pid_t>(runningChild), signal);
    }
}

// A request to end this process (a service manager's, a closed terminal's) is meant for the
// command it stands for: it goes to `child`.
void passEndingOn(pid_t child)
{
    runningChild = child;
    struct sigaction passing = {};
    passing.sa_handler = passOn;
    sigemptyset(&passing.sa_mask);
    for (const int signal : { SIGTERM, SIGHUP }) {
        ::sigaction(signal, &passing, nullptr);
    }
}

// errno of a failed exec, or 0 once the pipe ends (the command runs).
int execError(int reportEnd)
{
    int error = 0;
    ssize_t count = 0;
    do {
        count = ::read(reportEnd, &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

} // namespace

ExcludedLaunch::ExcludedLaunch(const ExclusionChannel& channel, const CommandOutput& output)
    : m_channel(channel)
    , m_output(output)
{
}

int ExcludedLaunch::run(const QStringList& command) const
{
    // Everything the child needs is made before the fork.
    std::vector<QByteArray> arguments;
    for (const QString& argument : command) {
        arguments.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    Pipe go;
    Pipe report;
    if (!go.open() || !report.open()) {
        return cannotRun(command.first(), errno, CommandOutput::Failure);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // From the fork on, a request to end this process is meant for the command: it waits, blocked,
    // until the handler that passes it on is in place.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return cannotRun(command.first(), error, CommandOutput::Failure);
    }
    if (child == 0) {
        runChild(go, report, before, argv.data());
    }
    passEndingOn(child);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    Pipe::close(go.read);
    Pipe::close(report.write);

    const ExclusionReply reply = m_channel.ask(ExclusionRequest::exclude(child));
    if (!reply.isDone()) {
        ::kill(child, SIGKILL);
        waitFor(child);
        m_output.error(reply.problem());
        return CommandOutput::Failure;
    }
    // A child that an end request took meanwhile has closed the pipe: no SIGPIPE for that.
    std::signal(SIGPIPE, SIG_IGN);
    const char goAhead = 1;
    if (::write(go.write, &goAhead, 1) != 1) {
        ::kill(child, SIGKILL);
    }
    Pipe::close(go.write);
    if (const int error = execError(report.read)) {
        waitFor(child);
        return cannotRun(command.first(), error, error == ENOENT ? NotFound : NotExecutable);
    }
    // The terminal's interrupt reaches the command too, which decides what it means; this process
    // stays to report how the command ended.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    return waitFor(child);
}

int ExcludedLaunch::cannotRun(const QString& program, int error, int exitCode) const
{
    m_output.error(tr("cannot run %1: %2").arg(program, qt_error_string(error)));
    return exitCode;
}
