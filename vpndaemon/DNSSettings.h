#pragma once

#include <QString>
#include <QStringList>

// The resolvers and search domains a VPN server pushes to the client.
struct DNSSettings {
    QStringList servers;
    QStringList domains;

    bool isEmpty() const { return servers.isEmpty() && domains.isEmpty(); }

    // Adds what one pushed option list holds ("dhcp-option DNS 10.8.0.1,route-gateway ...", the text
    // of a PUSH_REPLY), both the classic `dhcp-option DNS|DNS6|DOMAIN|DOMAIN-SEARCH` form and the newer
    // `dns server N address A` / `dns search-domains D` form. Values that are not an address or a
    // host name are skipped: they end up in a resolver configuration file.
    void addPushedOptions(const QString& options);

    static bool isValidDomain(const QString& domain);
};
