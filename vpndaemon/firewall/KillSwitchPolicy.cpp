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

QString table(const QString& name, const QString& output, const QString& forward)
{
    return KillSwitchPolicy::dropTable(name)
        + QStringLiteral("table inet %1 {\n"
                         "    chain output {\n        type filter hook output priority 0; policy drop;\n"
                         "        oifname \"lo\" accept\n%2%3"
                         "    }\n"
                         // What the machine routes for others leaves by the tunnel or not at all.
                         "    chain forward {\n        type filter hook forward priority 0; policy drop;\n%4"
                         "    }\n}\n")
              .arg(name, output, linkRules, forward);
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
            [&](const Blocked& blocked) { return table(name, apiRules(blocked.api), {}); },
            [&](const Connecting& connecting) {
                return table(name, serverRules(connecting.servers) + apiRules(connecting.api), {});
            },
            [&](const Connected& connected) {
                const QString tunnel = connected.tunnel.text();
                return table(name,
                    rule(QStringLiteral("oifname \"%1\" accept").arg(tunnel)) + serverRules(connected.servers)
                        + apiRules(connected.api),
                    rule(QStringLiteral("oifname \"%1\" accept").arg(tunnel))
                        // Only the replies to what left by the tunnel come back in from it.
                        + rule(QStringLiteral("iifname \"%1\" ct state established,related accept").arg(tunnel)));
            },
        },
        m_state);
}

QString KillSwitchPolicy::describe() const
{
    static const QString rest = QStringLiteral("DHCP; all else dropped");
    return std::visit(
        Overloaded {
            [](const Blocked& blocked) {
                return QStringLiteral("blocked: loopback, %1, %2").arg(describeAPI(blocked.api), rest);
            },
            [](const Connecting& connecting) {
                return QStringLiteral("connecting: loopback, %1, %2, %3")
                    .arg(describeServers(connecting.servers), describeAPI(connecting.api), rest);
            },
            [](const Connected& connected) {
                return QStringLiteral("connected: loopback, tunnel interface %1, %2, %3, %4; "
                                      "forwarding only by the tunnel")
                    .arg(connected.tunnel.text(), describeServers(connected.servers), describeAPI(connected.api), rest);
            },
        },
        m_state);
}
