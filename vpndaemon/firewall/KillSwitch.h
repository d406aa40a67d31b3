#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct nft_ctx;

// An address, port and transport protocol the tunnel talks to.
struct VPNEndpoint {
    QString address;
    quint16 port = 0;
    QString protocol; // "udp" or "tcp"

    bool operator==(const VPNEndpoint& other) const
    {
        return address == other.address && port == other.port && protocol == other.protocol;
    }
};

// What the kill switch lets leave the machine; everything else is dropped, whether the machine
// sends it or routes it for others (containers, virtual machines, namespaces).
struct KillSwitchRules {
    QString tunnelInterface;
    // Reachable by openvpn only (it runs as root), not by every process of the machine.
    QList<VPNEndpoint> endpoints;
    // Resolved addresses of the service's API hosts, reachable over TCP on `apiPorts` only.
    QStringList allowedAddresses;
    QList<quint16> apiPorts;

    // The nftables commands that replace the table with these rules in one transaction.
    QString ruleset(const QString& table) const;
    QString describe() const;
};

// The kill switch: one nftables table of the `inet` family (IPv4 and IPv6 alike), written through
// libnftables. Every change replaces the whole table in one transaction, so there is never a moment
// with half a rule set or none while it is on, and a change nftables refuses leaves the table that
// was there. The table outlives this object: whether it stays when the daemon stops is its owner's
// decision.
class KillSwitch {
public:
    static const QString defaultTable;
    // The table of the daemon instance with this name suffix: defaultTable for the installed one,
    // defaultTable + "_" + the suffix for others. nftables names take letters, digits and '_', so
    // '_', '.' and '-' become "__", "_d" and "_h" (one suffix, one table, never two on one name).
    static QString tableName(const QString& nameSuffix);

    explicit KillSwitch(QString table = defaultTable);
    ~KillSwitch();
    KillSwitch(const KillSwitch&) = delete;
    KillSwitch& operator=(const KillSwitch&) = delete;

    // Applies `rules`; false with `problem` set when nftables refused them or is not available (the
    // previous table, if any, stays as it was).
    bool apply(const KillSwitchRules& rules, QString* problem);
    // Removes the table, whether this object or an earlier daemon made it.
    bool remove(QString* problem);
    // Whether the table exists now, made by this object or by an earlier daemon.
    bool exists();
    bool isApplied() const { return m_applied; }
    const QString& table() const { return m_table; }

private:
    bool run(const QString& commands, QString* problem);

    QString m_table;
    nft_ctx* m_context = nullptr;
    bool m_applied = false;
};
