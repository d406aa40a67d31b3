#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct nl_addr;
struct nl_sock;

// Routes that lead around a tunnel, for the traffic that must not enter it: the main table's routes
// by any interface but the tunnel's, copied into a table of this instance's own that policy rules
// look up before the main table. Routes and rules go through rtnetlink (libnl-route-3).
//
// Without a mark it keeps the local subnets outside a tunnel whose routes would cover them. A
// server may push a route that is as specific as the local subnet or more (a /25 inside the LAN's
// /24, the same /24 with a lower metric), and then the printer next to the machine is reached
// through the server, if at all. Longest-prefix matching in the main table cannot tell the two
// apart, so only the routes into the private and link-local ranges are copied, with one rule per
// range. An address that table has no route for falls through to the main table (and the tunnel)
// as before.
//
// With a mark it carries the traffic that the firewall marked (the excluded applications'): every
// such route is copied, the default route included, and one rule per family sends marked packets
// there.
class OutsideTunnelRoutes {
public:
    // What tells this instance's rules and routes from everyone else's.
    struct Identity {
        quint32 table;
        quint32 priority;
        bool operator==(const Identity& other) const { return table == other.table && priority == other.priority; }
    };
    // The way out that openvpn's own routes hide: where the way to the server leaves (its family,
    // interface and gateway, none on a directly connected network).
    struct WayOut {
        int family;
        int interfaceIndex;
        QString gateway;
    };
    // The ranges the rules look up, in both families.
    static const QStringList& localRanges();
    // Rules ahead of the main table (32766); one table per daemon instance, named by its kill
    // switch's table.
    static Identity identityFor(const QString& instance);
    // The table and rules for marked traffic, one step ahead of the local ranges' rules.
    static Identity markedIdentityFor(const QString& instance);

    explicit OutsideTunnelRoutes(Identity identity, std::optional<quint32> mark = std::nullopt);
    // Leaves the rules and routes in place: removing them is the owner's decision.
    ~OutsideTunnelRoutes();
    OutsideTunnelRoutes(const OutsideTunnelRoutes&) = delete;
    OutsideTunnelRoutes& operator=(const OutsideTunnelRoutes&) = delete;

    // Takes the routes of the main table again, leaving out those by `tunnel`, and puts the rules in
    // place. For marked traffic, `wayOut` becomes the default route of its family when the main
    // table has none outside the tunnel (a server that redirects the gateway without "def1" has
    // openvpn replace the machine's). The destinations kept outside the tunnel; nothing, with
    // `problem` set, on failure.
    std::optional<QStringList> apply(
        const QString& tunnel, QString* problem, const std::optional<WayOut>& wayOut = std::nullopt);
    // Removes this instance's rules and routes, also those an earlier daemon left.
    bool remove(QString* problem);
    bool isApplied() const { return m_applied; }
    const Identity& identity() const { return m_identity; }

private:
    bool open(QString* problem);
    bool removeRules(QString* problem);
    bool removeRoutes(QString* problem);
    bool addRule(int family, nl_addr* destination, QString* problem);
    bool addDefault(const WayOut& wayOut, QString* problem);

    Identity m_identity;
    std::optional<quint32> m_mark;
    nl_sock* m_socket = nullptr;
    bool m_applied = false;
};
