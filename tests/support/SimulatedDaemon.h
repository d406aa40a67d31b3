#pragma once

#include "ChildProcess.h"
#include "ipc/DaemonSocketPlace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// The daemon program lumenharbord with its simulated engine, on socket names, a socket directory and
// a log directory of its own, for tests that need a real daemon process. It serves the user who runs the tests (root
// directly, anyone else through their primary group) and is stopped with SIGTERM when the object
// goes away, which also removes the socket a killed daemon left behind.
class SimulatedDaemon {
public:
    // `launcher` is a command that runs the daemon (e.g. with fewer capabilities).
    explicit SimulatedDaemon(QStringList extraArguments = {}, QStringList launcher = {});
    ~SimulatedDaemon();
    SimulatedDaemon(const SimulatedDaemon&) = delete;
    SimulatedDaemon& operator=(const SimulatedDaemon&) = delete;

    // Starts the program and waits until it listens; false if it did not.
    bool start(int timeoutMs = 15000);
    // SIGTERM, then waits; the exit code, or -1 if it did not end normally.
    int stop(int timeoutMs = 15000);

    QString nameSuffix() const { return m_nameSuffix; }
    // Where it listens: its socket directory and the suffixed name in /tmp.
    DaemonSocketPlace place() const;
    // The socket in its own directory.
    QString socketName() const;
    // The name in /tmp that older clients know.
    QString sharedSocketName() const;
    QString logDirectory() const { return m_logDirectory.path(); }
    // The user the client must expect as the daemon's peer: the one running the tests.
    static uid_t daemonUid();
    // A group the test user belongs to, for --client-group.
    static QString clientGroup();

    ChildProcess& process() { return m_process; }
    // Everything the daemon wrote to standard output (its log echo) that has been read so far.
    QByteArray output() { return m_process.output(); }
    // Reads and drops what the daemon has written, for long runs that only need its pipe kept
    // from filling up.
    void discardOutput() { m_process.discardOutput(); }
    // Reads the daemon's output until it holds `text`; false if it did not come in time.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 15000)
    {
        return m_process.waitForOutput(text, timeoutMs);
    }

private:
    QString m_nameSuffix;
    QTemporaryDir m_logDirectory;
    QStringList m_extraArguments;
    QStringList m_launcher;
    ChildProcess m_process;
};
