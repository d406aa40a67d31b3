/*
 * Copies routes out of the main routing table into a table of this instance's own and adds policy
 * rules that consult that table first, all over one rtnetlink socket that is opened on first use
 * and then reused. apply() first calls remove(), then dumps every route and filters it by table,
 * type, number of hops, interface and, without a mark, local destination. It adds a copy of each
 * route that passes, may add a default route for the way out, and finally adds the rules. remove()
 * and its helpers find what to delete only by table number and rule priority, so they clear
 * whatever carries this identity. The small deleters let unique_ptr release libnl objects on every
 * return path.
 */
#include "routing/OutsideTunnelRoutes.h"

#include <QHash>

#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/route.h>
#include <netlink/route/rule.h>

#include <linux/fib_rules.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <memory>

namespace {

struct CacheFree {
    void operator()(nl_cache* cache) const { nl_cache_free(cache); }
};
struct AddressPut {
    void operator()(nl_addr* address) const { nl_addr_put(address); }
};
struct RoutePut {
    void operator()(rtnl_route* route) const { rtnl_route_put(route); }
};
struct RulePut {
    void operator()(rtnl_rule* rule) const { rtnl_rule_put(rule); }
};
using Cache = std::unique_ptr<nl_cache, CacheFree>;
using Address = std::unique_ptr<nl_addr, AddressPut>;
using Route = std::unique_ptr<rtnl_route, RoutePut>;
using Rule = std::unique_ptr<rtnl_rule, RulePut>;

// Rules sit between the kernel's local table (0) and the main table (32766).
constexpr quint32 rulePriority = 0x4c48;
// Table numbers start here: identityFor adds at most 0xffff, and markedIdentityFor adds another
// 0x10000, so unmarked tables span 0x4c480000 to 0x4c48ffff and marked ones 0x4c490000 to
// 0x4c49ffff.
constexpr quint32 firstTable = 0x4c480000;

// Joins the step that failed with libnl's text for the error code, for `problem`.
QString failure(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(nl_geterror(error)));
}

// Lets libnl work out the family from the text, and returns null for text it cannot parse.
Address parse(const QString& text)
{
    nl_addr* address = nullptr;
    if (nl_addr_parse(text.toLatin1().constData(), AF_UNSPEC, &address) < 0) {
        return nullptr;
    }
    return Address(address);
}

QString textOf(nl_addr* address)
{
    if (nl_addr_get_prefixlen(address) == 0) {
        return QStringLiteral("default");
    }
    char buffer[INET6_ADDRSTRLEN + 8] = {};
    return QString::fromLatin1(nl_addr2str(address, buffer, sizeof buffer));
}

// Whether `destination` lies inside one of the local ranges (a default route does not).
bool isLocal(nl_addr* destination, const std::vector<Address>& ranges)
{
    for (const Address& range : ranges) {
        if (nl_addr_get_family(range.get()) == nl_addr_get_family(destination)
            && nl_addr_get_prefixlen(destination) >= nl_addr_get_prefixlen(range.get())
            && nl_addr_cmp_prefix(range.get(), destination) == 0) {
            return true;
        }
    }
    return false;
}

// Parsed again on each call, in the order of localRanges(), so apply() adds one rule per range in
// that order.
std::vector<Address> parsedRanges()
{
    std::vector<Address> ranges;
    for (const QString& text : OutsideTunnelRoutes::localRanges()) {
        ranges.push_back(parse(text));
    }
    return ranges;
}

// A copy of `route` (one way out, not through the tunnel) for `table`.
Route copyOf(rtnl_route* route, rtnl_nexthop* hop, quint32 table)
{
    // Builds a new route field by field, so only what is set here reaches the private table. Type
    // and protocol are fixed; scope, metric, destination and preferred source are taken over; the
    // single hop keeps its interface and gateway. The hop is freed by hand only while no route
    // holds it yet.
    Route copy(rtnl_route_alloc());
    rtnl_nexthop* copyHop = rtnl_route_nh_alloc();
    if (!copy || !copyHop) {
        rtnl_route_nh_free(copyHop);
        return nullptr;
    }
    rtnl_route_set_family(copy.get(), rtnl_route_get_family(route));
    rtnl_route_set_table(copy.get(), table);
    rtnl_route_set_type(copy.get(), RTN_UNICAST);
    rtnl_route_set_protocol(copy.get(), RTPROT_STATIC);
    rtnl_route_set_scope(copy.get(), rtnl_route_get_scope(route));
    rtnl_route_set_priority(copy.get(), rtnl_route_get_priority(route));
    rtnl_route_set_dst(copy.get(), rtnl_route_get_dst(route));
    if (nl_addr* source = rtnl_route_get_pref_src(route)) {
        rtnl_route_set_pref_src(copy.get(), source);
    }
    rtnl_route_nh_set_ifindex(copyHop, rtnl_route_nh_get_ifindex(hop));
    if (nl_addr* gateway = rtnl_route_nh_get_gateway(hop)) {
        rtnl_route_nh_set_gateway(copyHop, gateway);
    }
    rtnl_route_add_nexthop(copy.get(), copyHop);
    return copy;
}

} // namespace

// Four IPv4 ranges (the three private blocks and link-local) and two IPv6 ones (unique-local and
// link-local).
const QStringList& OutsideTunnelRoutes::localRanges()
{
    static const QStringList ranges { QStringLiteral("10.0.0.0/8"), QStringLiteral("172.16.0.0/12"),
        QStringLiteral("192.168.0.0/16"), QStringLiteral("169.254.0.0/16"), QStringLiteral("fc00::/7"),
        QStringLiteral("fe80::/10") };
    return ranges;
}

// Only the low 16 bits of the name's hash pick the table: a hash ending in 0x1234 gives table
// 0x4c481234.
OutsideTunnelRoutes::Identity OutsideTunnelRoutes::identityFor(const QString& instance)
{
    return { firstTable + (qHash(instance) & 0xffffU), rulePriority };
}

OutsideTunnelRoutes::Identity OutsideTunnelRoutes::markedIdentityFor(const QString& instance)
{
    // The same low bits one block higher (0x4c491234 in that example) and a priority one lower, so
    // the marked rules are consulted before the local ranges' rules and the two tables never
    // coincide.
    return { identityFor(instance).table + 0x10000U, rulePriority - 1 };
}

OutsideTunnelRoutes::OutsideTunnelRoutes(Identity identity, std::optional<quint32> mark)
    : m_identity(identity)
    , m_mark(mark)
{
}

OutsideTunnelRoutes::~OutsideTunnelRoutes()
{
    if (m_socket) {
        nl_socket_free(m_socket);
    }
}

// Opens the socket once and reuses it. After a failed connect the socket is freed and reset to
// null, so a later call tries again. `problem` must not be null, since every failure writes
// through it.
bool OutsideTunnelRoutes::open(QString* problem)
{
    if (m_socket) {
        return true;
    }
    m_socket = nl_socket_alloc();
    if (!m_socket) {
        *problem = QStringLiteral("no netlink socket");
        return false;
    }
    if (const int error = nl_connect(m_socket, NETLINK_ROUTE); error < 0) {
        *problem = failure("rtnetlink", error);
        nl_socket_free(m_socket);
        m_socket = nullptr;
        return false;
    }
    return true;
}

std::optional<QStringList> OutsideTunnelRoutes::apply(
    const QString& tunnel, QString* problem, const std::optional<WayOut>& wayOut)
{
    // Removing first makes apply() repeatable: copies made for an earlier tunnel or an earlier
    // main table are gone before the new ones go in, and addRule's exclusive flag finds no old
    // rule to trip over.
    if (!remove(problem) || !open(problem)) {
        return std::nullopt;
    }
    nl_cache* dumped = nullptr;
    if (const int error = rtnl_route_alloc_cache(m_socket, AF_UNSPEC, 0, &dumped); error < 0) {
        *problem = failure("routes cannot be read", error);
        return std::nullopt;
    }
    const Cache routes(dumped);
    const std::vector<Address> ranges = parsedRanges();
    // Taken now, not from the rules later: a tunnel interface that is not there yet routes nothing.
    const int tunnelIndex = static_cast<int>(::if_nametoindex(tunnel.toLocal8Bit().constData()));
    QStringList kept;
    QList<int> defaults;
    // Set before anything is added, so a failure partway through still reports the instance as
    // applied and tells the owner that remove() has something to clear.
    m_applied = true;
    // Walks the whole dump, both families and every table; the filter below keeps main-table
    // unicast routes that have a destination and exactly one hop, and without a mark only those
    // inside a local range.
    for (nl_object* object = nl_cache_get_first(routes.get()); object; object = nl_cache_get_next(object)) {
        auto* route = reinterpret_cast<rtnl_route*>(object);
        nl_addr* destination = rtnl_route_get_dst(route);
        // One way out: a multipath route is the administrator's own design and stays in main.
        if (rtnl_route_get_table(route) != RT_TABLE_MAIN || rtnl_route_get_type(route) != RTN_UNICAST || !destination
            || rtnl_route_get_nnexthops(route) != 1 || (!m_mark && !isLocal(destination, ranges))) {
            continue;
        }
        rtnl_nexthop* hop = rtnl_route_nexthop_n(route, 0);
        // A route whose only hop leaves by the tunnel is exactly what the copy must avoid; leaving
        // it out is what lets local or marked traffic go around the tunnel.
        if (!hop || rtnl_route_nh_get_ifindex(hop) == tunnelIndex) {
            continue;
        }
        const Route copy = copyOf(route, hop, m_identity.table);
        if (!copy) {
            *problem = QStringLiteral("out of memory");
            return std::nullopt;
        }
        const int error = rtnl_route_add(m_socket, copy.get(), NLM_F_CREATE);
        // IPv6 link-local routes of several links share a prefix; one of them already went in.
        if (error < 0 && error != -NLE_EXIST) {
            *problem = failure("a route cannot be kept outside the tunnel", error);
            return std::nullopt;
        }
        // The reported list holds each destination once, so IPv6 link-local routes on several
        // links, or one destination at several metrics, appear a single time.
        const QString subnet = textOf(destination);
        if (!kept.contains(subnet)) {
            kept << subnet;
        }
        // Records each family that already has a default route outside the tunnel, so a way out is
        // added only for a family that lacks one.
        if (nl_addr_get_prefixlen(destination) == 0) {
            defaults << nl_addr_get_family(destination);
        }
    }
    // Only for marked traffic, and only when the caller named a way out. For example, if wayOut's
    // family is AF_INET and no IPv4 default was copied, a default route through wayOut's interface
    // is added and "default" is reported.
    if (m_mark && wayOut && !defaults.contains(wayOut->family)) {
        if (!addDefault(*wayOut, problem)) {
            return std::nullopt;
        }
        kept << QStringLiteral("default");
    }
    // Marked traffic gets one rule per family with no destination, matching on the mark alone;
    // otherwise each local range gets its own unmarked rule, six in all.
    if (m_mark) {
        for (const int family : { AF_INET, AF_INET6 }) {
            if (!addRule(family, nullptr, problem)) {
                return std::nullopt;
            }
        }
    } else {
        for (const Address& range : ranges) {
            if (!addRule(nl_addr_get_family(range.get()), range.get(), problem)) {
                return std::nullopt;
            }
        }
    }
    return kept;
}

bool OutsideTunnelRoutes::addDefault(const WayOut& wayOut, QString* problem)
{
    // The hop is freed by hand until it is added to the route, after which the route owns it;
    // `any` is wrapped right after parsing so that it is released on every later return.
    const Route route(rtnl_route_alloc());
    rtnl_nexthop* hop = rtnl_route_nh_alloc();
    nl_addr* any = nullptr;
    if (!route || !hop || nl_addr_parse("default", wayOut.family, &any) < 0) {
        rtnl_route_nh_free(hop);
        *problem = QStringLiteral("out of memory");
        return false;
    }
    const Address destination(any);
    rtnl_route_set_family(route.get(), static_cast<quint8>(wayOut.family));
    rtnl_route_set_table(route.get(), m_identity.table);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    rtnl_route_set_protocol(route.get(), RTPROT_STATIC);
    rtnl_route_set_dst(route.get(), destination.get());
    rtnl_route_nh_set_ifindex(hop, wayOut.interfaceIndex);
    if (!wayOut.gateway.isEmpty()) {
        const Address gateway = parse(wayOut.gateway);
        if (!gateway) {
            rtnl_route_nh_free(hop);
            *problem = QStringLiteral("the gateway %1 is no address").arg(wayOut.gateway);
            return false;
        }
        rtnl_route_nh_set_gateway(hop, gateway.get());
    } else {
        // Without a gateway the network is directly connected, so the route gets link scope.
        rtnl_route_set_scope(route.get(), RT_SCOPE_LINK);
    }
    rtnl_route_add_nexthop(route.get(), hop);
    if (const int error = rtnl_route_add(m_socket, route.get(), NLM_F_CREATE); error < 0) {
        *problem = failure("the way out cannot be kept outside the tunnel", error);
        return false;
    }
    return true;
}

// A null destination makes a rule that matches every address of the family. With a mark, the full
// mask means only packets carrying exactly that mark match. Matching packets go to this instance's
// table, and an address the table has no route for moves on to the later rules.
bool OutsideTunnelRoutes::addRule(int family, nl_addr* destination, QString* problem)
{
    const Rule rule(rtnl_rule_alloc());
    if (!rule) {
        *problem = QStringLiteral("out of memory");
        return false;
    }
    rtnl_rule_set_family(rule.get(), family);
    rtnl_rule_set_prio(rule.get(), m_identity.priority);
    if (destination) {
        rtnl_rule_set_dst(rule.get(), destination);
    }
    if (m_mark) {
        rtnl_rule_set_mark(rule.get(), *m_mark);
        rtnl_rule_set_mask(rule.get(), 0xffffffffU);
    }
    rtnl_rule_set_table(rule.get(), m_identity.table);
    rtnl_rule_set_action(rule.get(), FR_ACT_TO_TBL);
    // With NLM_F_EXCL, an identical rule that is already present is an error instead of a silent
    // duplicate.
    if (const int error = rtnl_rule_add(m_socket, rule.get(), NLM_F_CREATE | NLM_F_EXCL); error < 0) {
        *problem = failure("a routing rule cannot be added", error);
        return false;
    }
    return true;
}

bool OutsideTunnelRoutes::remove(QString* problem)
{
    // Rules go before routes, so no lookup is sent into a table whose routes are being deleted;
    // m_applied is cleared only when both steps succeed.
    if (!open(problem) || !removeRules(problem) || !removeRoutes(problem)) {
        return false;
    }
    m_applied = false;
    return true;
}

bool OutsideTunnelRoutes::removeRules(QString* problem)
{
    nl_cache* dumped = nullptr;
    if (const int error = rtnl_rule_alloc_cache(m_socket, AF_UNSPEC, &dumped); error < 0) {
        *problem = failure("routing rules cannot be read", error);
        return false;
    }
    const Cache rules(dumped);
    for (nl_object* object = nl_cache_get_first(rules.get()); object; object = nl_cache_get_next(object)) {
        auto* rule = reinterpret_cast<rtnl_rule*>(object);
        // Both table and priority must match, so rules of the other identity and of other
        // instances stay. A rule that is already gone when the delete arrives is not an error.
        if (rtnl_rule_get_table(rule) != m_identity.table || rtnl_rule_get_prio(rule) != m_identity.priority) {
            continue;
        }
        if (const int error = rtnl_rule_delete(m_socket, rule, 0); error < 0 && error != -NLE_OBJ_NOTFOUND) {
            *problem = failure("a routing rule cannot be removed", error);
            return false;
        }
    }
    return true;
}

bool OutsideTunnelRoutes::removeRoutes(QString* problem)
{
    nl_cache* dumped = nullptr;
    if (const int error = rtnl_route_alloc_cache(m_socket, AF_UNSPEC, 0, &dumped); error < 0) {
        *problem = failure("routes cannot be read", error);
        return false;
    }
    const Cache routes(dumped);
    for (nl_object* object = nl_cache_get_first(routes.get()); object; object = nl_cache_get_next(object)) {
        auto* route = reinterpret_cast<rtnl_route*>(object);
        // Every route in this instance's table is deleted, in both families, whatever put it
        // there; a route already gone is not an error.
        if (rtnl_route_get_table(route) != m_identity.table) {
            continue;
        }
        if (const int error = rtnl_route_delete(m_socket, route, 0); error < 0 && error != -NLE_OBJ_NOTFOUND) {
            *problem = failure("a route kept outside the tunnel cannot be removed", error);
            return false;
        }
    }
    return true;
}
