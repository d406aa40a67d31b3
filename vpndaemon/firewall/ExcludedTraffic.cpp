/*
 * Derives the excluded-traffic table's name from the kill-switch table's name and builds its
 * nftables rule set. apply puts in the routes first and then the marking table; remove takes them
 * out in the opposite order. The packet mark and the routing table number are the same value.
 */
#include "firewall/ExcludedTraffic.h"

// Example: "lumenharbor_killswitch_dev" loses the default name's length, leaving "_dev", and gives
// "lumenharbor_excluded_dev"; the default table gives "lumenharbor_excluded".
QString ExcludedTraffic::nameFor(const QString& killSwitchTable)
{
    // Kill-switch tables all begin with the default table's name; this one never does.
    return QStringLiteral("lumenharbor_excluded") + killSwitchTable.mid(KillSwitch::defaultTable.size());
}

QString ExcludedTraffic::ruleset(
    const QString& table, const QString& socketMatch, const InterfaceName& tunnel, quint32 mark)
{
    // dropTable comes first so the text replaces the whole table. DNS on port 53 returns before
    // the mark rule, and the mark is written in hex, so 100 becomes 0x64.
    return KillSwitchPolicy::dropTable(table)
        + QStringLiteral("table inet %1 {\n"
                         "    chain route {\n"
                         "        type route hook output priority mangle; policy accept;\n"
                         "        meta l4proto { tcp, udp } th dport 53 return\n"
                         "        %2 meta mark set 0x%3\n"
                         "    }\n"
                         "    chain postrouting {\n"
                         "        type nat hook postrouting priority srcnat; policy accept;\n"
                         "        meta mark 0x%3 oifname != \"%4\" masquerade\n"
                         "    }\n"
                         "}\n")
              .arg(table, socketMatch, QString::number(mark, 16), tunnel.text());
}

// The routes take both their identity and their table number from the same marked identity.
ExcludedTraffic::ExcludedTraffic(const QString& killSwitchTable)
    : m_table(nameFor(killSwitchTable))
    , m_routes(OutsideTunnelRoutes::markedIdentityFor(killSwitchTable),
          OutsideTunnelRoutes::markedIdentityFor(killSwitchTable).table)
{
}

std::optional<QStringList> ExcludedTraffic::apply(const QString& socketMatch, const InterfaceName& tunnel,
    const std::optional<OutsideTunnelRoutes::WayOut>& wayOut, QString* problem)
{
    // Routes first: a marked packet without them would still find the main table.
    std::optional<QStringList> kept = m_routes.apply(tunnel.text(), problem, wayOut);
    if (!kept) {
        return std::nullopt;
    }
    // The mark passed in is the routes' table number, so marked packets look up exactly those
    // routes.
    if (!m_table.applyRuleset(ruleset(m_table.table(), socketMatch, tunnel, mark()), problem)) {
        return std::nullopt;
    }
    return kept;
}

// If the table cannot be dropped, the routes are not touched and false is returned.
bool ExcludedTraffic::remove(QString* problem)
{
    // The table first: unmarked, nothing looks at the routes any more.
    return m_table.remove(problem) && m_routes.remove(problem);
}
