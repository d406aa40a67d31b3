#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The daemon's memory that the user turned the kill switch on: a root-only file in the state
// directory, so that a daemon started after a crash, an upgrade or a stop blocks again before it
// serves anyone. It holds the API addresses the kill switch let through, which a restarted daemon
// cannot look up while the table blocks DNS.
class KillSwitchRecord {
public:
    static const QString fileName;

    explicit KillSwitchRecord(QString directory);

    // The recorded API addresses when the kill switch is recorded on; nothing when it is not.
    // A record that exists but cannot be read counts as on, with no addresses: the user asked for
    // the switch, and a damaged file must not open the way. `problem` says what was wrong then.
    std::optional<QStringList> load(QString* problem) const;
    // Records the switch on, replacing the file in one step (written beside it, then renamed).
    bool save(const QStringList& apiAddresses, QString* problem) const;
    // Records the switch off.
    bool clear(QString* problem) const;

    QString path() const;

private:
    QString m_directory;
};
