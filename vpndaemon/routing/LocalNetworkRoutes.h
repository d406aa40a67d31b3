#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct nl_sock;

// Keeps the local subnets outside a tunnel whose routes would cover them. A server may push a route
// that is as specific as the local subnet or more (a /25 inside the LAN's /24, the same /24 with a
// lower metric), and then the printer next to the machine is reached through the server, if at all.
// Longest-prefix matching in the main table cannot tell the two apart, so the routes of the main
// table that lead to the private and link-local ranges by any interface but the tunnel's are copied
// into a table of this instance's own, and one policy rule per range looks there first. An address
// that table has no route for falls through to the main table (and the tunnel) as before. Routes and
// rules go through rtnetlink (libnl-route-3).
class LocalNetworkRoutes {
public:
    // What tells this instance's rules and routes from everyone else's.
    struct Identity {
        quint32 table;
        quint32 priority;
        bool operator==(const Identity& other) const { return table == other.table && priority == other.priority; }
    };
    // The ranges the rules look up, in both families.
    static const QStringList& localRanges();
    // Rules ahead of the main table (32766); one table per daemon instance, named by its kill
    // switch's table.
    static Identity identityFor(const QString& instance);

    explicit LocalNetworkRoutes(Identity identity);
    // Leaves the rules and routes in place: removing them is the owner's decision.
    ~LocalNetworkRoutes();
    LocalNetworkRoutes(const LocalNetworkRoutes&) = delete;
    LocalNetworkRoutes& operator=(const LocalNetworkRoutes&) = delete;

    // Takes the local routes of the main table again, leaving out those by `tunnel`, and puts the
    // rules in place. The subnets kept outside the tunnel; nothing, with `problem` set, on failure.
    std::optional<QStringList> apply(const QString& tunnel, QString* problem);
    // Removes this instance's rules and routes, also those an earlier daemon left.
    bool remove(QString* problem);
    bool isApplied() const { return m_applied; }
    const Identity& identity() const { return m_identity; }

private:
    bool open(QString* problem);
    bool removeRules(QString* problem);
    bool removeRoutes(QString* problem);

    Identity m_identity;
    nl_sock* m_socket = nullptr;
    bool m_applied = false;
};
