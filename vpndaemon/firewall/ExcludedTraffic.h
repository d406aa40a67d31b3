#pragma once

#include "firewall/KillSwitch.h"
#include "firewall/KillSwitchPolicy.h"
#include "routing/OutsideTunnelRoutes.h"

#include <QString>
#include <QStringList>

#include <optional>

// Takes the excluded applications' traffic around the tunnel while one is up. An nftables table of
// its own marks the packets of the excluded group's sockets as they leave (a `route` chain, so that
// the kernel routes them again), a policy rule sends marked packets to a table holding the routes
// that do not use the tunnel, and packets that leave that way carry the address of their interface
// (the socket chose the tunnel's address when it was the way). Name lookups are not marked: they
// go to the system's resolvers the way everything else's do, through the tunnel while it is up.
// Whether the kill switch lets them out is the kill switch's decision.
class ExcludedTraffic {
public:
    // The name of the table (and of the control group) of the daemon instance whose kill-switch
    // table is `killSwitchTable`; never a kill-switch table's name.
    static QString nameFor(const QString& killSwitchTable);
    // The nftables commands that replace `table` with the marking rules.
    static QString ruleset(const QString& table, const QString& socketMatch, const InterfaceName& tunnel, quint32 mark);

    explicit ExcludedTraffic(const QString& killSwitchTable);

    // Marks the traffic of the sockets `socketMatch` names and routes it around `tunnel` (by
    // `wayOut` where the tunnel took the machine's default route over); the destinations it can
    // reach that way, or nothing, with `problem` set.
    std::optional<QStringList> apply(const QString& socketMatch, const InterfaceName& tunnel,
        const std::optional<OutsideTunnelRoutes::WayOut>& wayOut, QString* problem);
    // Removes the table, the rules and the routes, also those an earlier daemon left.
    bool remove(QString* problem);
    bool isApplied() const { return m_table.isApplied() || m_routes.isApplied(); }

private:
    // The mark is the number of the table its packets look up.
    quint32 mark() const { return m_routes.identity().table; }

    KillSwitch m_table;
    OutsideTunnelRoutes m_routes;
};
