/*
 * Checks address text in two stages, a character whitelist and then a round trip through inet_pton
 * and inet_ntop. The canonical text that inet_ntop produces is what gets stored.
 */
#include "system/IPAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

IPAddress::IPAddress(QString text, Family family)
    : m_text(std::move(text))
    , m_family(family)
{
}

std::optional<IPAddress> IPAddress::parse(const QString& text)
{
    // The longest IPv6 text form ("ffff:…:255.255.255.255") has 45 characters.
    if (text.isEmpty() || text.size() > INET6_ADDRSTRLEN - 1) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed
            = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == ':' || u == '.';
        if (!allowed) {
            return std::nullopt;
        }
    }
    const QByteArray latin = text.toLatin1();
    char canonical[INET6_ADDRSTRLEN] = {};
    // Text without a colon is tried only as IPv4 and text with one only as IPv6.
    if (!text.contains(QLatin1Char(':'))) {
        in_addr address {};
        if (::inet_pton(AF_INET, latin.constData(), &address) != 1
            || !::inet_ntop(AF_INET, &address, canonical, sizeof canonical)) {
            return std::nullopt;
        }
        return IPAddress(QString::fromLatin1(canonical), Family::IPv4);
    }
    in6_addr address {};
    if (::inet_pton(AF_INET6, latin.constData(), &address) != 1
        || !::inet_ntop(AF_INET6, &address, canonical, sizeof canonical)) {
        return std::nullopt;
    }
    // The stored text is inet_ntop's output, so "FD00:0::0001" becomes "fd00::1".
    return IPAddress(QString::fromLatin1(canonical), Family::IPv6);
}
