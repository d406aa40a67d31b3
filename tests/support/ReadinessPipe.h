#pragma once

#include <QByteArray>
#include <QStringList>

class ChildProcess;

// How a test learns that lumenharbord serves clients: the write end of a pipe becomes the daemon's
// --ready-fd, and it writes "READY=1\n" there once it serves clients and closes it, or closes it
// without a word when its start fails. The end is close-on-exec here and kept open only in the
// daemon's process (ChildProcess::keepOpenInChild), so no other program started meanwhile holds it,
// and this process drops its own copy once the daemon runs: end-of-file then means the daemon closed
// it or ended.
class ReadinessPipe {
public:
    ReadinessPipe();
    ~ReadinessPipe();
    ReadinessPipe(const ReadinessPipe&) = delete;
    ReadinessPipe& operator=(const ReadinessPipe&) = delete;

    // Gives the write end to the next program `process` starts; the daemon's arguments that name it.
    QStringList handOver(ChildProcess& process);
    // After the start: this process's copy of the write end goes.
    void closeWriteEnd();
    // Waits, with the event loop running, until the daemon closed its end: true when it wrote exactly
    // "READY=1\n" before, false when it wrote anything else or nothing, or the time ran out.
    bool waitUntilReady(int timeoutMs = 15000);

private:
    void readAvailable();

    int m_read = -1;
    int m_write = -1;
    QByteArray m_received;
    bool m_closed = false;
};
