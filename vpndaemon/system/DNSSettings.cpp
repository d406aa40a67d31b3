/*
 * Turns the environment openvpn reports into resolvers and search domains. The variables are first
 * sorted into maps keyed by openvpn's index numbers, so the loops follow that numbering and not
 * the order of arrival. Addresses from dns_server entries are taken with their ports. dhcp-option
 * lines supply search domains, and they supply port-53 resolvers only when no dns_server entry
 * exists. Every address goes through IPAddress::parse and every domain through isValidDomain, and
 * duplicates are dropped.
 */
#include "system/DNSSettings.h"

#include "system/IPAddress.h"

#include <QMap>
#include <QRegularExpression>

#include <utility>

namespace {

void addServer(QList<DNSServer>& servers, const QString& text, quint16 port)
{
    const std::optional<IPAddress> address = IPAddress::parse(text);
    const DNSServer server { address ? address->text() : QString(), port };
    // An unparsable address, port 0, or a server already listed is skipped. Comparison uses the
    // canonical form, so "FD00:0::1" and "fd00::1" count as one.
    if (address && port != 0 && !servers.contains(server)) {
        servers << server;
    }
}

void addDomain(QStringList& domains, const QString& text)
{
    if (DNSSettings::isValidDomain(text) && !domains.contains(text)) {
        domains << text;
    }
}

} // namespace

QString DNSServer::resolvedForm() const
{
    if (port == 53) {
        return address;
    }
    // IPv6 addresses are bracketed so the port's colon stays distinct: fd00::1 on port 5353 gives
    // "[fd00::1]:5353".
    return address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(address).arg(port)
                                              : QStringLiteral("%1:%2").arg(address).arg(port);
}

QStringList DNSSettings::standardPortAddresses() const
{
    QStringList result;
    for (const DNSServer& server : servers) {
        if (server.port == 53) {
            result << server.address;
        }
    }
    return result;
}

bool DNSSettings::isValidDomain(const QString& domain)
{
    static const QRegularExpression name(QStringLiteral("^(?!-)[A-Za-z0-9-]{1,63}(\\.(?!-)[A-Za-z0-9-]{1,63})*\\.?$"));
    // Each label has 1 to 63 letters, digits or hyphens and does not start with a hyphen; labels
    // are joined by dots, with an optional final dot, up to 253 characters in all.
    return domain.size() <= 253 && name.match(domain).hasMatch();
}

DNSSettings DNSSettings::fromOpenVPNEnvironment(const QList<QPair<QString, QString>>& environment)
{
    static const QRegularExpression foreignOption(QStringLiteral("^foreign_option_([0-9]{1,4})$"));
    static const QRegularExpression dnsServer(QStringLiteral("^dns_server_([0-9]{1,4})_address_([0-9]{1,4})$"));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // In openvpn's numbering, not in the order the lines came.
    QMap<int, QString> options;
    QMap<QPair<int, int>, QString> dnsAddresses;
    QMap<QString, QString> values;
    for (const auto& [name, value] : environment) {
        // Every name is kept so the matching port entry can be looked up by its composed name
        // later; when a name repeats, its last value wins.
        values.insert(name, value);
        if (const QRegularExpressionMatch match = foreignOption.match(name); match.hasMatch()) {
            options.insert(match.captured(1).toInt(), value);
        } else if (const QRegularExpressionMatch server = dnsServer.match(name); server.hasMatch()) {
            // The key is the pair (server, address), which QMap orders by server number first, so
            // (1,2) comes before (2,1).
            dnsAddresses.insert({ server.captured(1).toInt(), server.captured(2).toInt() }, value);
        }
    }

    DNSSettings settings;
    for (auto it = dnsAddresses.cbegin(); it != dnsAddresses.cend(); ++it) {
        const QString portName = QStringLiteral("dns_server_%1_port_%2").arg(it.key().first).arg(it.key().second);
        bool ok = true;
        // A missing port means 53, while a non-numeric value or one above 65535 drops that address
        // entirely.
        const uint port = values.contains(portName) ? values.value(portName).toUInt(&ok) : 53;
        if (ok && port <= 65535) {
            addServer(settings.servers, it.value(), static_cast<quint16>(port));
        }
    }
    // When dns_server entries exist, their port-less dhcp-option DNS copies are ignored, so
    // resolvers are not doubled onto port 53.
    const bool serversFromDNSOption = !dnsAddresses.isEmpty();
    for (const QString& option : qAsConst(options)) {
        const QStringList words = option.split(whiteSpace, Qt::SkipEmptyParts);
        // Only lines of exactly three words count, so "dhcp-option DOMAIN a b" is skipped; the
        // kind is compared without regard to case.
        if (words.size() != 3 || words.at(0) != QLatin1String("dhcp-option")) {
            continue;
        }
        const QString kind = words.at(1).toUpper();
        if ((kind == QLatin1String("DNS") || kind == QLatin1String("DNS6")) && !serversFromDNSOption) {
            addServer(settings.servers, words.at(2), 53);
        } else if (kind == QLatin1String("DOMAIN") || kind == QLatin1String("DOMAIN-SEARCH")) {
            addDomain(settings.domains, words.at(2));
        }
    }
    return settings;
}
