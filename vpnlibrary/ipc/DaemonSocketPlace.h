#pragma once

#include <QString>

// Where the daemon listens and where a client looks for it: a socket in a directory of the
// daemon's own, where no other user can put anything, and the older name in /tmp that daemons and
// clients of earlier versions use, so that either side of an upgrade still finds the other.
class DaemonSocketPlace {
public:
    // The directory the service manager makes for the daemon (root's, mode 0755).
    static const QString defaultDirectory;

    explicit DaemonSocketPlace(QString nameSuffix, QString directory = defaultDirectory);

    const QString& nameSuffix() const { return m_nameSuffix; }
    const QString& directory() const { return m_directory; }
    // "<directory>/lumenharbord" followed by the suffix.
    QString socketName() const;
    // "/tmp/com.lumenharbor.lumenharbord" followed by the suffix.
    QString sharedSocketName() const;
    // "<directory>/lumenharbord-exclusions" followed by the suffix: where any number of the user's
    // programs ask, one short request each, to run a process outside the tunnel or to list and end
    // those exclusions, beside the one client of the main socket.
    QString exclusionSocketName() const;
    // "/tmp/com.lumenharbor.lumenharbord-exclusions" followed by the suffix: the same where the
    // daemon's own directory is not the default one (a test's); whoever listens there must be the
    // daemon's user.
    QString sharedExclusionSocketName() const;

private:
    QString m_nameSuffix;
    QString m_directory;
};
