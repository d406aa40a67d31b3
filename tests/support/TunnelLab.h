#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Two network namespaces joined by a veth pair, the demo OpenVPN server (tools/demo-openvpn-server.sh,
// with a throwaway CA) in one and room for lumenharbord in the other. Addresses exist only inside the namespaces; the
// destructor stops every process it started and removes the namespaces, the veth pair and the client namespace's
// resolver file under /etc/netns.
class TunnelLab {
public:
    static const QString serverAddress; // the server's end of the veth pair
    static const QString otherServerAddress; // a second address on the same veth
    static const QString clientAddress;
    // More addresses on the server's side of the link, standing for other hosts of the LAN: its
    // resolver (the one in the client's resolver file), the service's API host, and IPv6 ones.
    static const QString lanResolverAddress;
    static const QString apiAddress;
    // The LAN's router, once useGateway() made the client reach the server through it.
    static const QString gatewayAddress;
    static const QString serverAddress6;
    static const QString otherServerAddress6;
    static const QString clientAddress6;
    // A third namespace routed through the client's (a container or virtual machine of the client
    // machine), once addRoutedNamespace() made it.
    static const QString routedAddress;
    static const QString serverTunnelAddress;
    // Pushed as "dns server 0 address …:53", beside a "dhcp-option DNS" that openvpn then ignores.
    static const QString pushedDNSServer;
    static const QString pushedDomain;
    // The server's name in the client namespace's hosts file.
    static const QString serverName;
    static const QString username;
    // Holds a quote and a backslash, which the management interface needs escaped.
    static const QString password;
    // What the client namespace's resolver file holds before a tunnel changes it.
    static const QByteArray initialResolverText;

    TunnelLab();
    ~TunnelLab();
    TunnelLab(const TunnelLab&) = delete;
    TunnelLab& operator=(const TunnelLab&) = delete;

    // Why namespaces and OpenVPN cannot run here (not root, no `ip netns`, no openvpn); empty when they can.
    static QString unavailableReason();

    // More lines for the server's configuration (pushes), before setUp().
    void addServerLines(const QStringList& lines) { m_serverLines += lines; }
    // Builds the lab; false with `problem` set when something failed.
    bool setUp(QString* problem);

    // Adds the routed namespace: its default route leads through the client namespace, which
    // forwards.
    bool addRoutedNamespace(QString* problem);
    QString routedNamespace() const { return m_routedNamespace; }

    // Makes the client reach the server, and everything else off its link, through the LAN's router
    // (gatewayAddress), as a machine on a home network does: its address without the subnet's route,
    // the router's address on the link, a default route through it. A tunnel that redirects the
    // default gateway then needs a route of its own to the server.
    bool useGateway(QString* problem);
    // What a DHCP client puts back when the link returns: the routes to and through the router.
    bool addGatewayRoutes(QString* problem) const;

    // Stops and resumes the OpenVPN server (SIGSTOP, SIGCONT): a client then stays connecting.
    void pauseServer();
    void resumeServer();

    // The configuration text a client sends: the server's CA inline, credentials asked for, a
    // pull-filter that drops one of the pushed domains; the server named by `remote` (its address by
    // default).
    QString clientConfiguration(const QString& remote = serverAddress) const;
    QString clientNamespace() const { return m_clientNamespace; }
    // The client namespace's end of the link, for traffic that names its interface.
    QString clientInterface() const { return m_clientVeth; }
    QString serverNamespace() const { return m_serverNamespace; }
    // The server namespace's end of the link: down, the client's end loses its carrier.
    QString serverInterface() const { return m_serverVeth; }
    // The client namespace's /etc/resolv.conf as seen from outside it.
    QString clientResolverFile() const;
    // What tells this lab from others: the test process's id and a count.
    QString id() const { return m_id; }
    // A directory only this lab uses (certificates, server files).
    QString directory() const { return m_directory.path(); }

    // Runs `command` inside the client namespace; its exit code (-1 if it did not finish in time).
    int runInClient(const QStringList& command, int timeoutMs = 10000, QByteArray* output = nullptr) const;
    // Runs `command` inside a namespace.
    static int runIn(
        const QString& name, const QStringList& command, int timeoutMs = 10000, QByteArray* output = nullptr);

    // Starts `program arguments` inside the client namespace, output and errors on one channel; the
    // caller owns the process.
    std::unique_ptr<ChildProcess> startInClient(const QString& program, const QStringList& arguments) const;
    static std::unique_ptr<ChildProcess> startIn(
        const QString& name, const QString& program, const QStringList& arguments);
    // The same with a process the caller prepared (e.g. with a descriptor the program keeps).
    void startInClient(ChildProcess& process, const QString& program, const QStringList& arguments) const;
    static void startIn(
        ChildProcess& process, const QString& name, const QString& program, const QStringList& arguments);

private:
    static void removeLeftovers();
    bool startServer(QString* problem);
    void tearDown();

    QString m_id;
    QTemporaryDir m_directory;
    QString m_serverNamespace;
    QString m_clientNamespace;
    QString m_serverVeth;
    QString m_clientVeth;
    bool m_serverNamespaceMade = false;
    bool m_clientNamespaceMade = false;
    QString m_routedNamespace;
    bool m_routedNamespaceMade = false;
    ChildProcess m_server;
    QStringList m_serverLines;
};
