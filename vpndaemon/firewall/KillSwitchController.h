#pragma once

#include "firewall/ExcludedTraffic.h"
#include "firewall/KillSwitch.h"
#include "firewall/KillSwitchPolicy.h"
#include "firewall/KillSwitchRecord.h"
#include "firewall/VPNEndpoint.h"
#include "routing/OutsideTunnelRoutes.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <sys/types.h>

class NftablesMonitor;

// The kill switch as the user and the tunnel want it. It owns the nftables table, the record that
// the switch is on and the lookups of the API hosts, and turns the tunnel's state into the policy
// of that state: blocked, connecting (the servers for openvpn) or connected (the tunnel's interface
// as well). Every change goes through one place that applies the policy when it differs from the one
// in force. Once the user turns the switch on it stays on, across stops, crashes and restarts of the
// daemon, until the user turns it off or signs out; a table someone else removes is put back.
// The user's choice to reach the local network beside the tunnel goes into every policy (and the
// record), and, whether the switch is on or off, keeps the local subnets' routes ahead of the
// tunnel's while a tunnel is up. The applications the user runs outside the tunnel pass every
// policy, and, whether the switch is on or off, their traffic is taken around a tunnel that is up.
class KillSwitchController : public QObject {
    Q_OBJECT

public:
    // How long enabling the kill switch waits for the API hosts' addresses.
    static constexpr int LookupTimeoutMs = 3000;

    // `stateDirectory` holds the record; made root-only (0700).
    explicit KillSwitchController(
        QString stateDirectory, QString table = KillSwitch::defaultTable, QObject* parent = nullptr);
    // Keeps the table while the switch is on (a stop is often a restart), removes it otherwise.
    ~KillSwitchController() override;

    // Reads the record and blocks again if it says so (or if a table is there without a record);
    // called before any client is served.
    void restore();
    // The user turned the switch on: the API hosts (names or addresses) are opened to `clientUser`.
    void enable(uid_t clientUser, const QStringList& apiHosts);
    void disable();
    bool isOn() const { return m_on; }
    // The user's choice about the local network; kept until changed, in the record while the
    // switch is on.
    void setLocalNetwork(KillSwitchPolicy::LocalNetwork localNetwork);
    KillSwitchPolicy::LocalNetwork localNetwork() const { return m_localNetwork; }
    // The nftables match for the excluded applications' sockets; nothing when applications cannot
    // run outside the tunnel. Set before restore().
    void setExcludedSockets(std::optional<QString> match);

    // The tunnel's progress, as the engine sees it.
    void tunnelConnecting(const QList<VPNEndpoint>& servers);
    // A server openvpn is about to talk to, known once it resolved its name or chose a remote.
    void addServer(const VPNEndpoint& server);
    // `wayOut`: where the way to the server leaves, for the excluded applications' traffic.
    void tunnelConnected(
        const InterfaceName& tunnel, const std::optional<OutsideTunnelRoutes::WayOut>& wayOut = std::nullopt);
    // No tunnel any more: back to the blocked policy, no server and no interface left open.
    void tunnelDown();

    // The policy the switch applies now (while it is on).
    KillSwitchPolicy policy() const;
    const QTimer& lookupTimer() const { return m_lookupTimer; }

    // The TCP ports of the service's API URLs, which the kill switch opens to the API hosts.
    static QList<quint16> apiPorts();

signals:
    // For the client: something the user should know went wrong.
    void error(const QString& text);
    void message(const QString& text);

private:
    enum class Tunnel { Down, Connecting, Connected };

    // The one place that applies the table and writes the record.
    void update();
    void record();
    void resolveAPIHosts(const QStringList& hosts);
    void addAPIAddress(const IPAddress& address);
    void keepKnownAPIAddresses();
    void onTableMayBeGone();
    // The local subnets' routes while the user wants them and a tunnel could cover them, and the
    // excluded applications' way around a tunnel that is up.
    void updateRoutes();
    void updateExcludedTraffic();

    KillSwitch m_killSwitch;
    KillSwitchRecord m_record;
    QString m_stateDirectory;
    NftablesMonitor* m_monitor;
    bool m_on = false;
    KillSwitchPolicy::LocalNetwork m_localNetwork = KillSwitchPolicy::LocalNetwork::Blocked;
    OutsideTunnelRoutes m_routes;
    std::optional<QString> m_excludedSockets;
    ExcludedTraffic m_excludedTraffic;
    std::optional<KillSwitchPolicy> m_applied;
    std::optional<KillSwitchRecord::Content> m_recorded;
    // Set once the client heard that the record could not be written.
    bool m_recordFailed = false;

    Tunnel m_tunnel = Tunnel::Down;
    QList<VPNEndpoint> m_servers;
    std::optional<InterfaceName> m_interface;
    std::optional<OutsideTunnelRoutes::WayOut> m_wayOut;

    std::optional<uid_t> m_clientUser;
    QList<IPAddress> m_apiAddresses;
    // The addresses before the current lookups, kept for hosts that do not resolve.
    QList<IPAddress> m_knownAPIAddresses;
    int m_pendingLookups = 0;
    quint64 m_lookupGeneration = 0;
    QTimer m_lookupTimer;
};
