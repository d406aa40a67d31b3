#include "system/NetworkPathMonitor.h"

#include "service/DaemonLog.h"

#include <QSocketNotifier>

#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <memory>

namespace {

struct AddressDeleter {
    void operator()(nl_addr* address) const { nl_addr_put(address); }
};
using Address = std::unique_ptr<nl_addr, AddressDeleter>;

struct LinkDeleter {
    void operator()(rtnl_link* link) const { rtnl_link_put(link); }
};
using Link = std::unique_ptr<rtnl_link, LinkDeleter>;

// The carrier flag of rtnetlink's link flags (linux/if.h's IFF_LOWER_UP, which cannot be included
// beside net/if.h).
constexpr unsigned LowerUp = 1u << 16;

int familyOf(const IPAddress& address)
{
    return address.isIPv4() ? AF_INET : AF_INET6;
}

QString text(const nl_addr* address)
{
    char buffer[INET6_ADDRSTRLEN + 8];
    // Without the prefix length: an interface's address and a gateway are single addresses here.
    Address copy(nl_addr_clone(address));
    nl_addr_set_prefixlen(copy.get(), static_cast<int>(nl_addr_get_len(copy.get()) * 8));
    return QString::fromLatin1(nl_addr2str(copy.get(), buffer, sizeof buffer));
}

void changed(nl_cache*, nl_object*, int, void* data)
{
    static_cast<QTimer*>(data)->start();
}

} // namespace

QString NetworkPathMonitor::Path::text() const
{
    char name[IF_NAMESIZE] = {};
    const QString interface = ::if_indextoname(static_cast<unsigned>(interfaceIndex), name)
        ? QString::fromLatin1(name)
        : QString::number(interfaceIndex);
    QString description = gateway.isEmpty() ? QStringLiteral("%1 (directly)").arg(interface)
                                            : QStringLiteral("%1 via %2").arg(interface, gateway);
    return addresses.isEmpty() ? description
                               : description + QStringLiteral(" from ") + addresses.join(QLatin1Char(','));
}

NetworkPathMonitor::NetworkPathMonitor(QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &NetworkPathMonitor::evaluate);
}

NetworkPathMonitor::~NetworkPathMonitor()
{
    close();
}

bool NetworkPathMonitor::open(QString* problem)
{
    if (m_manager) {
        return true;
    }
    m_query = nl_socket_alloc();
    int result = m_query ? nl_connect(m_query, NETLINK_ROUTE) : -NLE_NOMEM;
    if (result >= 0) {
        result = nl_cache_mngr_alloc(nullptr, NETLINK_ROUTE, 0, &m_manager);
    }
    // The caches are filled here, and then kept current by the notifications the manager reads.
    for (const auto& [name, cache] : { std::pair { "route/link", &m_links }, std::pair { "route/addr", &m_addresses },
             std::pair { "route/route", &m_routes } }) {
        if (result >= 0) {
            result = nl_cache_mngr_add(m_manager, name, &changed, &m_settle, cache);
        }
    }
    if (result < 0) {
        *problem = QStringLiteral("rtnetlink cannot be read: %1").arg(QString::fromLatin1(nl_geterror(result)));
        close();
        return false;
    }
    m_notifier = new QSocketNotifier(nl_cache_mngr_get_fd(m_manager), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetworkPathMonitor::readChanges);
    return true;
}

void NetworkPathMonitor::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_manager) {
        // The manager owns its caches.
        nl_cache_mngr_free(m_manager);
    }
    m_manager = nullptr;
    if (m_query) {
        nl_socket_free(m_query);
    }
    m_query = nullptr;
    m_links = m_addresses = m_routes = nullptr;
    m_settle.stop();
}

bool NetworkPathMonitor::watch(const IPAddress& address, const QString& tunnelInterface, QString* problem)
{
    if (!open(problem)) {
        return false;
    }
    m_address = address;
    m_tunnelInterface = tunnelInterface;
    m_path = currentPath();
    return true;
}

void NetworkPathMonitor::stop()
{
    m_address.reset();
    m_path.reset();
    // Nothing is read while no tunnel needs it.
    close();
}

void NetworkPathMonitor::readChanges()
{
    const int result = nl_cache_mngr_data_ready(m_manager);
    if (result < 0) {
        // Typically notifications lost because they came faster than they were read: the caches no
        // longer say how things are. Read everything again.
        qCInfo(lcNetwork).noquote() << QStringLiteral("rtnetlink: %1; reading the network's state again")
                                           .arg(QString::fromLatin1(nl_geterror(result)));
        QString problem;
        close();
        if (!open(&problem)) {
            qCWarning(lcNetwork).noquote() << problem;
            return;
        }
        m_settle.start();
    }
}

std::optional<NetworkPathMonitor::Path> NetworkPathMonitor::currentPath() const
{
    if (!m_address || !m_manager) {
        return std::nullopt;
    }
    const int family = familyOf(*m_address);
    nl_addr* parsed = nullptr;
    if (nl_addr_parse(m_address->text().toLatin1().constData(), family, &parsed) < 0) {
        return std::nullopt;
    }
    const Address target(parsed);

    // The link's state is asked of the kernel: the cache's copy of a link can lag behind (libnl
    // merges the per-family link notifications into one object). The carrier counts (IFF_LOWER_UP),
    // not IFF_RUNNING, which the kernel sets up to a second after a link came up and already carries
    // traffic.
    const auto usableLink = [this](int index) {
        rtnl_link* found = nullptr;
        if (rtnl_link_get_kernel(m_query, index, nullptr, &found) < 0 || !found) {
            return false;
        }
        const Link link(found);
        const char* name = rtnl_link_get_name(link.get());
        const unsigned flags = rtnl_link_get_flags(link.get());
        return (flags & IFF_UP) && (flags & LowerUp) && m_tunnelInterface != QLatin1String(name ? name : "");
    };

    // The longest matching prefix of the main table, then the lowest metric, as the kernel chooses.
    rtnl_nexthop* best = nullptr;
    int bestLength = -1;
    quint32 bestMetric = 0;
    for (nl_object* object = nl_cache_get_first(m_routes); object; object = nl_cache_get_next(object)) {
        auto* route = reinterpret_cast<rtnl_route*>(object);
        if (rtnl_route_get_family(route) != family || rtnl_route_get_table(route) != RT_TABLE_MAIN
            || rtnl_route_get_type(route) != RTN_UNICAST || rtnl_route_get_nnexthops(route) < 1) {
            continue;
        }
        nl_addr* destination = rtnl_route_get_dst(route);
        const int length = destination ? static_cast<int>(nl_addr_get_prefixlen(destination)) : 0;
        if (length > 0 && nl_addr_cmp_prefix(destination, target.get()) != 0) {
            continue;
        }
        rtnl_nexthop* hop = rtnl_route_nexthop_n(route, 0);
        if ((rtnl_route_nh_get_flags(hop) & RTNH_F_LINKDOWN) || !usableLink(rtnl_route_nh_get_ifindex(hop))) {
            continue;
        }
        const quint32 metric = rtnl_route_get_priority(route);
        if (length > bestLength || (length == bestLength && metric < bestMetric)) {
            best = hop;
            bestLength = length;
            bestMetric = metric;
        }
    }
    if (!best) {
        return std::nullopt;
    }

    Path path;
    path.interfaceIndex = rtnl_route_nh_get_ifindex(best);
    if (const nl_addr* gateway = rtnl_route_nh_get_gateway(best)) {
        path.gateway = text(gateway);
    }
    for (nl_object* object = nl_cache_get_first(m_addresses); object; object = nl_cache_get_next(object)) {
        auto* address = reinterpret_cast<rtnl_addr*>(object);
        // Temporary (privacy) addresses come and go by themselves; they do not move a tunnel.
        if (rtnl_addr_get_ifindex(address) != path.interfaceIndex || rtnl_addr_get_family(address) != family
            || rtnl_addr_get_scope(address) != RT_SCOPE_UNIVERSE
            || (rtnl_addr_get_flags(address) & (IFA_F_TEMPORARY | IFA_F_TENTATIVE))) {
            continue;
        }
        if (const nl_addr* local = rtnl_addr_get_local(address)) {
            path.addresses << text(local);
        }
    }
    path.addresses.sort();
    return path;
}

void NetworkPathMonitor::evaluate()
{
    if (!m_address) {
        return;
    }
    const std::optional<Path> now = currentPath();
    if (now == m_path) {
        return;
    }
    const std::optional<Path> before = std::exchange(m_path, now);
    if (!now) {
        emit pathLost(before->text());
    } else {
        emit pathChanged(now->text());
    }
}
