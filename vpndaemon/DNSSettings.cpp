/*
 * Parses pushed option lists into the servers and domains lists: each comma-separated option is
 * split into words and matched against the dhcp-option and dns forms. Its values pass through
 * addServer or addDomain, which skip invalid text and duplicates and keep first-seen order.
 */
#include "DNSSettings.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

void addServer(QStringList& servers, const QString& text)
{
    // Stored and compared in the form QHostAddress prints back, so one IPv6 address spelled two
    // ways is kept once; text that is no address is skipped.
    const QHostAddress address(text);
    if (!address.isNull() && !servers.contains(address.toString())) {
        servers << address.toString();
    }
}

void addDomain(QStringList& domains, const QString& text)
{
    if (DNSSettings::isValidDomain(text) && !domains.contains(text)) {
        domains << text;
    }
}

} // namespace

bool DNSSettings::isValidDomain(const QString& domain)
{
    // Labels of 1 to 63 letters, digits or hyphens, none starting with a hyphen, with an optional
    // final dot: "corp.lan." matches, "-a.lan" and "a..lan" do not.
    static const QRegularExpression name(QStringLiteral("^(?!-)[A-Za-z0-9-]{1,63}(\\.(?!-)[A-Za-z0-9-]{1,63})*\\.?$"));
    return domain.size() <= 253 && name.match(domain).hasMatch();
}

void DNSSettings::addPushedOptions(const QString& options)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    for (const QString& option : options.split(QLatin1Char(','))) {
        const QStringList words = option.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
        if (words.size() >= 3 && words.at(0) == QLatin1String("dhcp-option")) {
            // Upper-cased, so "dns" or "Domain" match as well.
            const QString kind = words.at(1).toUpper();
            if (kind == QLatin1String("DNS") || kind == QLatin1String("DNS6")) {
                addServer(servers, words.at(2));
            } else if (kind == QLatin1String("DOMAIN") || kind == QLatin1String("DOMAIN-SEARCH")) {
                addDomain(domains, words.at(2));
            }
        } else if (words.size() >= 5 && words.at(0) == QLatin1String("dns") && words.at(1) == QLatin1String("server")
            && words.at(3) == QLatin1String("address")) {
            for (const QString& address : words.mid(4)) {
                // An address may carry a port ("[::1]:53" or "10.0.0.1:53"): the resolver file takes none.
                addServer(servers, address);
            }
        } else if (words.size() >= 3 && words.at(0) == QLatin1String("dns")
            && words.at(1) == QLatin1String("search-domains")) {
            for (const QString& domain : words.mid(2)) {
                addDomain(domains, domain);
            }
        }
    }
}
