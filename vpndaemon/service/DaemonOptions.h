#pragma once

#include "ipc/DaemonSocketPlace.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// The daemon's command line.
class DaemonOptions {
public:
    // Appended to the socket names, so that several daemons (e.g. tests) can run side by side.
    QString nameSuffix;
    // The daemon's own directory for its socket, which clients may enter but nobody else can add
    // to (tests use one of their own).
    QString socketDirectory = DaemonSocketPlace::defaultDirectory;
    // Run the simulated engine instead of OpenVPN.
    bool simulate = false;
    // Remove this instance's kill-switch table and exit instead of serving.
    bool removeKillSwitch = false;
    // End every exclusion of this instance, remove its control group and exit.
    bool removeExclusions = false;
    // Members of this group are served besides root (none when empty).
    QString clientGroup;
    // This user is served besides root.
    std::optional<uid_t> clientUser;
    // The OpenVPN engine's program, its root-only working directory and, when set, the resolver file
    // it rewrites instead of choosing the machine's mechanism (e.g. a network namespace's own).
    QString openvpnProgram = QStringLiteral("/usr/sbin/openvpn");
    QString runDirectory = QStringLiteral("/run/lumenharbord");
    QString resolverFile;
    // Root-only directory for what outlives a run: the kill switch's record.
    QString stateDirectory = QStringLiteral("/var/lib/lumenharbord");
    // When set, the only directory the daemon's log files go to, instead of the standard ones.
    QString logDirectory;
    // A descriptor that learns when the daemon serves clients (see ReadinessSignal).
    std::optional<int> readyDescriptor;

    // Parses `arguments` (program name first). Prints help, version or the problem and returns
    // the exit code in `exitCode` when the daemon should not start.
    static std::optional<DaemonOptions> parse(const QStringList& arguments, int& exitCode);
};
