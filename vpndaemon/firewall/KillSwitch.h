#pragma once

#include <QString>

#include <optional>

class KillSwitchPolicy;
struct nft_ctx;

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

    // Applies `policy`; false with `problem` set when nftables refused it or is not available (the
    // previous table, if any, stays as it was).
    bool apply(const KillSwitchPolicy& policy, QString* problem);
    // The same for the commands of another table of ours (one that marks traffic, say).
    bool applyRuleset(const QString& ruleset, QString* problem);
    // Removes the table, whether this object or an earlier daemon made it.
    bool remove(QString* problem);
    // Whether the table exists now, made by this object or by an earlier daemon.
    bool exists();
    // Whether the table is still exactly as this object last applied it: not removed, flushed, or
    // changed rule by rule by another program.
    bool isIntact();
    bool isApplied() const { return m_applied; }
    const QString& table() const { return m_table; }

private:
    bool run(const QString& commands, QString* problem, QString* output = nullptr);
    // nftables' own listing of the table; std::nullopt when there is none.
    std::optional<QString> listing();

    QString m_table;
    nft_ctx* m_context = nullptr;
    bool m_applied = false;
    std::optional<QString> m_appliedListing;
};
