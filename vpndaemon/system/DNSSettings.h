#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One resolver: a checked address in canonical form and the port it answers on.
struct DNSServer {
    QString address;
    quint16 port = 53;

    // systemd-resolved's form: "10.8.0.1", "10.8.0.1:5353", "[fd00::1]:5353".
    QString resolvedForm() const;
    bool operator==(const DNSServer& other) const { return address == other.address && port == other.port; }
};

// The resolvers and search domains of a tunnel.
struct DNSSettings {
    QList<DNSServer> servers;
    QStringList domains;

    bool isEmpty() const { return servers.isEmpty() && domains.isEmpty(); }
    bool operator==(const DNSSettings& other) const { return servers == other.servers && domains == other.domains; }
    bool operator!=(const DNSSettings& other) const { return !(*this == other); }
    // The addresses of the resolvers on port 53: a resolver file names no port.
    QStringList standardPortAddresses() const;

    // What openvpn accepted, from the environment it reports when the tunnel comes up (the
    // `>UPDOWN:ENV,name=value` lines): its `foreign_option_N` entries ("dhcp-option DNS 10.8.0.1",
    // from the configuration and from the server, after `pull-filter` and `route-nopull`), and, where
    // the server used the newer `dns` option, `dns_server_N_address_M` with `dns_server_N_port_M`
    // (openvpn's `foreign_option` copies of those drop the port). Values that are not an address or a
    // host name are skipped: they end up in a resolver configuration file or a program's arguments.
    static DNSSettings fromOpenVPNEnvironment(const QList<QPair<QString, QString>>& environment);

    static bool isValidDomain(const QString& domain);
};
