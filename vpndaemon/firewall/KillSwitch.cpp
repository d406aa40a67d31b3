#include "firewall/KillSwitch.h"

#include "system/IPAddress.h"

#include <nftables/libnftables.h>

const QString KillSwitch::defaultTable = QStringLiteral("lumenharbor_killswitch");

QString KillSwitch::tableName(const QString& nameSuffix)
{
    if (nameSuffix.isEmpty()) {
        return defaultTable;
    }
    QString name = defaultTable + QLatin1Char('_');
    for (const QChar c : nameSuffix) {
        if (c == QLatin1Char('_')) {
            name += QLatin1String("__");
        } else if (c == QLatin1Char('.')) {
            name += QLatin1String("_d");
        } else if (c == QLatin1Char('-')) {
            name += QLatin1String("_h");
        } else {
            name += c;
        }
    }
    return name;
}

namespace {

// "add" then "delete" removes the table whether or not it exists, inside the same transaction.
QString dropTable(const QString& table)
{
    return QStringLiteral("add table inet %1\ndelete table inet %1\n").arg(table);
}

QString addressRule(const IPAddress& address, const QString& rest)
{
    return QStringLiteral("        %1 daddr %2 %3\n")
        .arg(address.isIPv4() ? QStringLiteral("ip") : QStringLiteral("ip6"), address.text(), rest);
}

// Interface names reach the rule text: the kernel's limit and no quoting characters.
bool isValidInterfaceName(const QString& name)
{
    if (name.isEmpty() || name.size() > 15) {
        return false;
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_')
            && c != QLatin1Char('.')) {
            return false;
        }
    }
    return true;
}

} // namespace

QString KillSwitchRules::ruleset(const QString& table) const
{
    const bool withTunnel = isValidInterfaceName(tunnelInterface);
    QString text = dropTable(table);
    text += QStringLiteral(
        "table inet %1 {\n    chain output {\n        type filter hook output priority 0; policy drop;\n")
                .arg(table);
    text += QStringLiteral("        oifname \"lo\" accept\n");
    if (withTunnel) {
        text += QStringLiteral("        oifname \"%1\" accept\n").arg(tunnelInterface);
    }
    for (const VPNEndpoint& endpoint : endpoints) {
        const std::optional<IPAddress> address = IPAddress::parse(endpoint.address);
        if (!address || endpoint.port == 0
            || (endpoint.protocol != QLatin1String("udp") && endpoint.protocol != QLatin1String("tcp"))) {
            continue;
        }
        // openvpn runs as root; any other process talking to the server would go around the tunnel.
        text += addressRule(
            *address, QStringLiteral("%1 dport %2 meta skuid 0 accept").arg(endpoint.protocol).arg(endpoint.port));
    }
    QStringList ports;
    for (const quint16 port : apiPorts) {
        if (port != 0 && !ports.contains(QString::number(port))) {
            ports << QString::number(port);
        }
    }
    if (!ports.isEmpty()) {
        const QString portRule = QStringLiteral("tcp dport { %1 } accept").arg(ports.join(QStringLiteral(", ")));
        for (const QString& allowed : allowedAddresses) {
            if (const std::optional<IPAddress> address = IPAddress::parse(allowed)) {
                text += addressRule(*address, portRule);
            }
        }
    }
    // DHCP for IPv4 and IPv6, and the neighbour discovery without which IPv6 does not work on a link.
    text += QStringLiteral("        udp sport 68 udp dport 67 accept\n"
                           "        udp sport 546 udp dport 547 accept\n"
                           "        icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n"
                           "    }\n");
    // What the machine routes for others (containers, virtual machines, namespaces) leaves by the
    // tunnel or not at all; only the replies to it come back in from the tunnel.
    text += QStringLiteral("    chain forward {\n        type filter hook forward priority 0; policy drop;\n");
    if (withTunnel) {
        text += QStringLiteral("        oifname \"%1\" accept\n"
                               "        iifname \"%1\" ct state established,related accept\n")
                    .arg(tunnelInterface);
    }
    text += QStringLiteral("    }\n}\n");
    return text;
}

QString KillSwitchRules::describe() const
{
    QStringList endpointTexts;
    for (const VPNEndpoint& endpoint : endpoints) {
        endpointTexts << QStringLiteral("%1 %2/%3").arg(endpoint.address).arg(endpoint.port).arg(endpoint.protocol);
    }
    QStringList portTexts;
    for (const quint16 port : apiPorts) {
        portTexts << QString::number(port);
    }
    return QStringLiteral("loopback, tunnel interface %1, server endpoints for openvpn [%2], API addresses [%3] on "
                          "TCP ports [%4], DHCP; forwarding only by the tunnel; all else dropped")
        .arg(tunnelInterface, endpointTexts.join(QStringLiteral(", ")), allowedAddresses.join(QStringLiteral(", ")),
            portTexts.join(QStringLiteral(", ")));
}

KillSwitch::KillSwitch(QString table)
    : m_table(std::move(table))
    , m_context(nft_ctx_new(NFT_CTX_DEFAULT))
{
    if (m_context) {
        nft_ctx_buffer_output(m_context);
        nft_ctx_buffer_error(m_context);
    }
}

KillSwitch::~KillSwitch()
{
    if (m_context) {
        nft_ctx_free(m_context);
    }
}

bool KillSwitch::run(const QString& commands, QString* problem)
{
    if (!m_context) {
        if (problem) {
            *problem = QStringLiteral("nftables is not available");
        }
        return false;
    }
    const QByteArray buffer = commands.toUtf8();
    if (nft_run_cmd_from_buffer(m_context, buffer.constData()) != 0) {
        if (problem) {
            *problem = QString::fromUtf8(nft_ctx_get_error_buffer(m_context)).trimmed();
        }
        return false;
    }
    return true;
}

bool KillSwitch::apply(const KillSwitchRules& rules, QString* problem)
{
    if (!run(rules.ruleset(m_table), problem)) {
        return false;
    }
    m_applied = true;
    return true;
}

bool KillSwitch::exists()
{
    return run(QStringLiteral("list table inet %1\n").arg(m_table), nullptr);
}

bool KillSwitch::remove(QString* problem)
{
    if (!run(dropTable(m_table), problem)) {
        return false;
    }
    m_applied = false;
    return true;
}
