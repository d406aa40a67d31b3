#pragma once

#include "firewall/KillSwitchPolicy.h"
#include "system/IPAddress.h"

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// The daemon's memory of the user's kill-switch setting: a root-only file in the state directory,
// so that a daemon started after a crash, an upgrade or a stop blocks again before it serves anyone.
// While on it holds the API addresses the kill switch let through, which a restarted daemon cannot
// look up while the table blocks DNS, the client's user they are open to, and whether the local
// network stays reachable (a record written before that choice existed reads as not). Turning the switch off
// is written down as well: only that lets a restarted daemon lift a table it finds.
class KillSwitchRecord {
public:
    static const QString fileName;

    enum class Setting {
        Missing, // no record: the switch was never turned on, or the record was lost
        Off,
        On,
    };
    struct Content {
        Setting setting = Setting::Missing;
        QList<IPAddress> apiAddresses;
        std::optional<uid_t> clientUser;
        KillSwitchPolicy::LocalNetwork localNetwork = KillSwitchPolicy::LocalNetwork::Blocked;

        bool operator==(const Content& other) const
        {
            return setting == other.setting && apiAddresses == other.apiAddresses && clientUser == other.clientUser
                && localNetwork == other.localNetwork;
        }
    };

    explicit KillSwitchRecord(QString directory);

    // What was recorded. A record that exists but cannot be read counts as on, with no addresses
    // and no user: the user asked for the switch, and a damaged file must not open the way.
    // `problem` says what was wrong then.
    Content load(QString* problem) const;
    // Records the switch on, replacing the file in one step.
    bool saveOn(const QList<IPAddress>& apiAddresses, std::optional<uid_t> clientUser,
        KillSwitchPolicy::LocalNetwork localNetwork, QString* problem) const;
    // Records the switch off.
    bool saveOff(QString* problem) const;

    QString path() const;

private:
    bool save(const QByteArray& content, QString* problem) const;

    QString m_directory;
};
