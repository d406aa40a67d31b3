#pragma once

#include <QString>

#include <optional>

// An IPv4 or IPv6 address that a client, a server or openvpn handed the daemon, checked before it
// reaches a firewall rule, a resolver file or a program's arguments: only the characters of the
// address grammar (no scope identifier, no white space, nothing a rule or a file could read as more
// text), and an address the C library parses. Kept in its canonical text form.
class IPAddress {
public:
    enum class Family { IPv4, IPv6 };

    // std::nullopt for anything that is not exactly one address, e.g. "fe80::1%eth0" or "10.8.0.1 ".
    static std::optional<IPAddress> parse(const QString& text);

    const QString& text() const { return m_text; }
    Family family() const { return m_family; }
    bool isIPv4() const { return m_family == Family::IPv4; }

    bool operator==(const IPAddress& other) const { return m_text == other.m_text; }
    bool operator!=(const IPAddress& other) const { return !(*this == other); }

private:
    IPAddress(QString text, Family family);

    QString m_text;
    Family m_family;
};
