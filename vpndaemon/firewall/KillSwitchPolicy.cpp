#include "firewall/KillSwitchPolicy.h"

#include <QStringList>

namespace {

QString addressMatch(const IPAddress& address)
{
    return QStringLiteral("%1 daddr %2")
        .arg(address.isIPv4() ? QStringLiteral("ip") : QStringLiteral("ip6"), address.text());
}

QString rule(const QString& text)
{
    return QStringLiteral("        ") + text + QLatin1Char('\n');
}

QString apiRules(const APIAllowance& api)
{
    if (!api.user || api.ports.isEmpty()) {
        return {};
    }
    QStringList ports;
    for (const quint16 port : api.ports) {
        if (!ports.contains(QString::number(port))) {
            ports << QString::number(port);
        }
    }
    QString text;
    for (const IPAddress& address : api.addresses) {
        text += rule(QStringLiteral("%1 tcp dport { %2 } meta skuid %3 accept")
                         .arg(addressMatch(address), ports.join(QStringLiteral(", ")))
                         .arg(*api.user));
    }
    return text;
}

QString serverRules(const QList<VPNEndpoint>& servers)
{
    QString text;
    for (const VPNEndpoint& server : servers) {
        // openvpn runs as root; any other process talking to the server would go around the tunnel.
        text += rule(QStringLiteral("%1 %2 dport %3 meta skuid 0 accept")
                         .arg(addressMatch(server.address), VPNEndpoint::nameOf(server.transport))
                         .arg(server.port));
    }
    return text;
}

// Leases and IPv6 on the link: DHCPv4 to the broadcast address, DHCPv6 to the servers' multicast
// group, and the neighbour discovery without which IPv6 does not work on a link. Nothing else
// leaves from the DHCP ports.
const QString linkRules
    = QStringLiteral("        ip daddr 255.255.255.255 udp sport 68 udp dport 67 accept\n"
                     "        ip6 daddr ff02::1:2 udp sport 546 udp dport 547 accept\n"
                     "        icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n");

// The local network: the private and link-local ranges of both families.
const QString localIPv4 = QStringLiteral("{ 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 }");
const QString localIPv6 = QStringLiteral("{ fc00::/7, fe80::/10 }");

// Name lookups are not part of the local network: its resolver would see every name the machine
// looks up outside the tunnel. The tunnel's own resolvers are reached by the tunnel's interface,
// accepted before these rules.
QString localLookupRules(const QString& match4, const QString& match6)
{
    return rule(QStringLiteral("%1 meta l4proto { tcp, udp } th dport 53 drop").arg(match4))
        + rule(QStringLiteral("%1 meta l4proto { tcp, udp } th dport 53 drop").arg(match6));
}

// The machine's own traffic to the local network, and service discovery by multicast: mDNS and
// SSDP, with the group memberships that let switches pass them.
QString localNetworkOutput()
{
    const QString to4 = QStringLiteral("ip daddr ") + localIPv4;
    const QString to6 = QStringLiteral("ip6 daddr ") + localIPv6;
    return localLookupRules(to4, to6) + rule(to4 + QStringLiteral(" accept")) + rule(to6 + QStringLiteral(" accept"))
        + QStringLiteral("        ip daddr 224.0.0.251 udp dport 5353 accept\n"
                         "        ip6 daddr ff02::fb udp dport 5353 accept\n"
                         "        ip daddr 239.255.255.250 udp dport 1900 accept\n"
                         "        ip6 daddr ff02::c udp dport 1900 accept\n"
                         "        ip daddr { 224.0.0.22, 239.255.255.250 } ip protocol igmp accept\n"
                         "        ip6 daddr ff02::16 icmpv6 type mld2-listener-report accept\n");
}

// Between local addresses only, both ways (a virtual machine and the printer, and its replies);
// nothing forwarded reaches any other address outside the tunnel.
QString localNetworkForward()
{
    const QString between4 = QStringLiteral("ip saddr %1 ip daddr %1").arg(localIPv4);
    const QString between6 = QStringLiteral("ip6 saddr %1 ip6 daddr %1").arg(localIPv6);
    return localLookupRules(between4, between6) + rule(between4 + QStringLiteral(" accept"))
        + rule(between6 + QStringLiteral(" accept"));
}

QString table(const QString& name, const QString& output, const QString& forward, const KillSwitchPolicy& policy)
{
    const bool local = policy.localNetwork() == KillSwitchPolicy::LocalNetwork::Allowed;
    // The applications the user chose to run outside the tunnel go wherever their routes lead.
    const QString excluded
        = policy.excludedSockets() ? rule(*policy.excludedSockets() + QStringLiteral(" accept")) : QString();
    return KillSwitchPolicy::dropTable(name)
        + QStringLiteral("table inet %1 {\n"
                         "    chain output {\n        type filter hook output priority 0; policy drop;\n"
                         "        oifname \"lo\" accept\n%7%2%3%4"
                         "    }\n"
                         // What the machine routes for others leaves by the tunnel or not at all.
                         "    chain forward {\n        type filter hook forward priority 0; policy drop;\n%5%6"
                         "    }\n}\n")
              .arg(name, output, linkRules, local ? localNetworkOutput() : QString(), forward,
                  local ? localNetworkForward() : QString(), excluded);
}

QString describeAPI(const APIAllowance& api)
{
    QStringList addresses;
    for (const IPAddress& address : api.addresses) {
        addresses << address.text();
    }
    QStringList ports;
    for (const quint16 port : api.ports) {
        ports << QString::number(port);
    }
    return QStringLiteral("API addresses [%1] on TCP ports [%2] for user %3")
        .arg(addresses.join(QStringLiteral(", ")), ports.join(QStringLiteral(", ")),
            api.user ? QString::number(*api.user) : QStringLiteral("none"));
}

QString describeServers(const QList<VPNEndpoint>& servers)
{
    QStringList texts;
    for (const VPNEndpoint& server : servers) {
        texts << QStringLiteral("%1 %2/%3")
                     .arg(server.address.text())
                     .arg(server.port)
                     .arg(VPNEndpoint::nameOf(server.transport));
    }
    return QStringLiteral("server endpoints for openvpn [%1]").arg(texts.join(QStringLiteral(", ")));
}

template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

QString KillSwitchPolicy::dropTable(const QString& table)
{
    // "add" then "delete" removes the table whether or not it exists.
    return QStringLiteral("add table inet %1\ndelete table inet %1\n").arg(table);
}

std::optional<InterfaceName> InterfaceName::parse(const QString& name)
{
    if (name.isEmpty() || name.size() > 15) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_')
            && c != QLatin1Char('.')) {
            return std::nullopt;
        }
    }
    return InterfaceName(name);
}

QString KillSwitchPolicy::ruleset(const QString& name) const
{
    return std::visit(
        Overloaded {
            [&](const Blocked& blocked) { return table(name, apiRules(blocked.api), {}, *this); },
            [&](const Connecting& connecting) {
                return table(name, serverRules(connecting.servers) + apiRules(connecting.api), {}, *this);
            },
            [&](const Connected& connected) {
                const QString tunnel = connected.tunnel.text();
                return table(name,
                    rule(QStringLiteral("oifname \"%1\" accept").arg(tunnel)) + serverRules(connected.servers)
                        + apiRules(connected.api),
                    rule(QStringLiteral("oifname \"%1\" accept").arg(tunnel))
                        // Only the replies to what left by the tunnel come back in from it.
                        + rule(QStringLiteral("iifname \"%1\" ct state established,related accept").arg(tunnel)),
                    *this);
            },
        },
        m_state);
}

QString KillSwitchPolicy::describe() const
{
    const QString rest = m_localNetwork == LocalNetwork::Allowed
        ? QStringLiteral("DHCP, the local network without DNS (forwarded too, between local addresses); "
                         "all else dropped")
        : QStringLiteral("DHCP; all else dropped");
    const QString excluded = m_excludedSockets ? QStringLiteral("the applications outside the tunnel, ") : QString();
    return std::visit(
        Overloaded {
            [&rest, &excluded](const Blocked& blocked) {
                return QStringLiteral("blocked: loopback, %1%2, %3").arg(excluded, describeAPI(blocked.api), rest);
            },
            [&rest, &excluded](const Connecting& connecting) {
                return QStringLiteral("connecting: loopback, %1%2, %3, %4")
                    .arg(excluded, describeServers(connecting.servers), describeAPI(connecting.api), rest);
            },
            [&rest, &excluded](const Connected& connected) {
                return QStringLiteral("connected: loopback, %1tunnel interface %2, %3, %4, %5; "
                                      "forwarding only by the tunnel")
                    .arg(excluded, connected.tunnel.text(), describeServers(connected.servers),
                        describeAPI(connected.api), rest);
            },
        },
        m_state);
}
