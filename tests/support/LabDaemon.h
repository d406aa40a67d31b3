#pragma once

#include "ChildProcess.h"
#include "ReadinessPipe.h"
#include "ipc/DaemonSocketPlace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TunnelLab;

// lumenharbord with its OpenVPN engine inside a lab's client namespace, with run and state directories
// in the lab's directory (never the product's). Daemons started one after the other in the same lab
// are one instance started again, as the service is: one name suffix (the lab's, never the installed
// daemon's), so they share the state, the kill-switch table and the socket names (in a socket directory of the
// test's own).
class LabDaemon {
public:
    // An empty `runDirectory` gives the daemon one of its own; `launcher` is a command that runs the
    // daemon (e.g. in a user namespace).
    explicit LabDaemon(const TunnelLab& lab, QStringList extraArguments = {}, QString runDirectory = {},
        const QStringList& launcher = {});
    ~LabDaemon();
    LabDaemon(const LabDaemon&) = delete;
    LabDaemon& operator=(const LabDaemon&) = delete;

    // The name suffix of the lab's daemons.
    static QString nameSuffix(const TunnelLab& lab);
    // The lab's state directory, where the kill switch's record lives.
    static QString stateDirectory(const TunnelLab& lab);

    // Waits until it serves clients; false when it failed to start or did not in time.
    bool waitForStart();
    QString describe() const;
    // SIGTERM, then the exit code (-1 after a signal or when it had to be killed).
    int stop() { return m_process.stop(); }
    // SIGKILL: no chance to clean anything up.
    void kill() { m_process.killAndWait(); }
    QByteArray output() { return m_process.output(); }
    bool waitForOutput(const QByteArray& text, int timeoutMs = 15000)
    {
        return m_process.waitForOutput(text, timeoutMs);
    }

    QString nameSuffix() const { return m_nameSuffix; }
    // Where it listens: a socket directory of the test's own and the suffixed name in /tmp.
    DaemonSocketPlace place() const;
    QString runDirectory() const { return m_runDirectory; }
    qint64 processId() const { return m_process.processId(); }
    // The daemon's openvpn: the process whose command line names the configuration file in the
    // run directory; 0 if none.
    qint64 openvpnProcessId() const;

private:
    QString m_nameSuffix;
    QString m_runDirectory;
    ChildProcess m_process;
    ReadinessPipe m_readiness;
};
