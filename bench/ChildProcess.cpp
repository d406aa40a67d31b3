/*
 * Helpers for a benchmark's child programs: waiting for a marker text in their output, and
 * stopping them with SIGTERM before a forced kill.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>

#include <csignal>

namespace ChildProcess {

bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(text)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            return false;
        }
        // A 5 ms wait keeps the deadline and the process's end checked often.
        process.waitForReadyRead(5);
        output += process.readAll();
    }
    return true;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace ChildProcess
