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

// What the kill switch lets leave the machine; everything else is dropped.
struct KillSwitchRules {
    QString tunnelInterface;
    QList<VPNEndpoint> endpoints;
    // Resolved addresses of the service's API hosts.
    QStringList allowedAddresses;

    // The nftables commands that replace the table with these rules in one transaction.
    QString ruleset(const QString& table) const;
    QString describe() const;
};

// The kill switch: one nftables table of the `inet` family (IPv4 and IPv6 alike), written through
// libnftables. Every change replaces the whole table in one transaction, so there is never a moment
// with half a rule set or none while it is on.
class KillSwitch {
public:
    static const QString defaultTable;

    explicit KillSwitch(QString table = defaultTable);
    ~KillSwitch();
    KillSwitch(const KillSwitch&) = delete;
    KillSwitch& operator=(const KillSwitch&) = delete;

    // Applies `rules`; false with `problem` set when nftables refused them (the previous table
    // stays as it was).
    bool apply(const KillSwitchRules& rules, QString* problem);
    // Removes the table, whether this object or an earlier daemon made it.
    bool remove(QString* problem);
    bool isApplied() const { return m_applied; }

private:
    bool run(const QString& commands, QString* problem);

    QString m_table;
    nft_ctx* m_context = nullptr;
    bool m_applied = false;
};
