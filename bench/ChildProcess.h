#pragma once

#include <QByteArray>
#include <QProcess>

// Small steps with the programs a benchmark starts.
namespace ChildProcess {

// Reads the process's output into `output` until it holds `text`; false when the process ended or
// the time ran out first.
bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text, int timeoutMs);
// SIGTERM (the programs clean up on it), then a kill when it has not ended within 10 s.
void stop(QProcess& process);

} // namespace ChildProcess
