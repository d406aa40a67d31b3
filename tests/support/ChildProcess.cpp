/*
 * Wraps QProcess for tests: a child is started and waited for, its output builds up in m_output,
 * and it is stopped with a signal and then SIGKILL, also from the destructor. Descriptors queued
 * with keepOpenInChild lose close-on-exec only in the child of the next startProgram.
 */
#include "ChildProcess.h"

#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>

ChildProcess::ChildProcess(QObject* parent)
    : QProcess(parent)
{
    setProcessChannelMode(QProcess::MergedChannels);
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::startProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    start(program, arguments);
    const bool started = waitForStarted(timeoutMs);
    // Cleared right after the start, so the descriptors reach only this child and not one started
    // later.
    m_keptOpen.clear();
    return started;
}

void ChildProcess::setupChildProcess()
{
    // fcntl is async-signal-safe, which is all that may run between fork and exec.
    for (const int descriptor : m_keptOpen) {
        ::fcntl(descriptor, F_SETFD, 0);
    }
}

QByteArray ChildProcess::output()
{
    m_output += readAllStandardOutput();
    return m_output;
}

void ChildProcess::readWritten()
{
    // Zero-timeout waits pull whatever is already in the pipe into QProcess's buffer, then
    // output() moves it into m_output.
    while (state() == QProcess::Running && waitForReadyRead(0)) { }
    output();
}

void ChildProcess::discardOutput()
{
    // Dropped data never reaches m_output, so a later output() does not include it.
    readAllStandardOutput();
}

bool ChildProcess::waitForOutput(const QByteArray& text, int timeoutMs)
{
    // Returns at once when the text is already there or the process is gone, since no later signal
    // would end the loop.
    if (output().contains(text) || state() == QProcess::NotRunning) {
        return output().contains(text);
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Each new chunk is added to m_output before the check, so a text split across two reads is
    // still found.
    QObject::connect(this, &QProcess::readyReadStandardOutput, &loop, [this, &loop, &text] {
        if (output().contains(text)) {
            loop.quit();
        }
    });
    QObject::connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    return output().contains(text);
}

int ChildProcess::stop(int signal, int timeoutMs)
{
    if (state() == QProcess::Starting) {
        waitForStarted(timeoutMs);
    }
    if (state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(processId()), signal);
    }
    // A program that exits 0 on SIGTERM gives 0 through exitResult; one still running after
    // timeoutMs is killed and gives -1.
    if (state() != QProcess::NotRunning && !waitForFinished(timeoutMs)) {
        killAndWait();
        return -1;
    }
    return exitResult();
}

void ChildProcess::killAndWait()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(15000);
    }
}

int ChildProcess::exitResult() const
{
    if (error() == QProcess::FailedToStart || state() != QProcess::NotRunning) {
        return -1;
    }
    return exitStatus() == QProcess::NormalExit ? exitCode() : -1;
}
