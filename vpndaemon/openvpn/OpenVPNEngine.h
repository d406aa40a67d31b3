#pragma once

#include "engine/VPNEngine.h"
#include "firewall/KillSwitchController.h"
#include "openvpn/AcceptedConfiguration.h"
#include "openvpn/OpenVPNManagement.h"
#include "system/DNSConfigurator.h"
#include "system/DNSSettings.h"
#include "system/NetworkPathMonitor.h"
#include "system/PrivateFile.h"
#include "system/SleepMonitor.h"

#include <QProcess>
#include <QTimer>

#include <memory>

// Runs Debian's openvpn for the client's configuration. The configuration passes the directive
// filter, goes into a file in a directory only root can enter, and is followed by the daemon's own
// directives: a management interface that the daemon listens on, a hold until the daemon has
// subscribed to what it reports, credentials asked over that interface (so they never touch a
// command line, the environment or a file), no caching of them and no scripts. openvpn's state,
// byte counts and log lines become the engine's reports; the resolvers the server pushes are put in
// place while the tunnel is up; the kill switch follows the tunnel's interface and server. Once the
// user turns the kill switch on it stays on, across stops, crashes and restarts of the daemon (its
// record is in the state directory), until the user turns it off or signs out.
//
// A tunnel that is up is kept up through what a laptop goes through: the daemon watches the way to
// the server (links, addresses, routes) and the machine's sleep. When the way goes, openvpn is
// restarted and kept on hold, so that it does not try in vain; when the way comes back or becomes
// another one, and after a resume, it is released or restarted at once rather than when its
// keep-alive runs out. Whenever openvpn holds while the tunnel is wanted, it is released. Meanwhile
// the client hears that the tunnel is being restored, and the tunnel's resolvers stay in place.
class OpenVPNEngine : public VPNEngine {
    Q_OBJECT

public:
    struct Settings {
        QString program = QStringLiteral("/usr/sbin/openvpn");
        // Holds the configuration file and the management socket; made root-only (0700).
        QString runDirectory = QStringLiteral("/run/lumenharbord");
        // Empty: systemd-resolved, resolvconf or /etc/resolv.conf, whichever the machine uses.
        QString resolverFile;
        // Holds what outlives a run and a reboot (the kill switch's record, the DNS state); made
        // root-only (0700).
        QString stateDirectory = QStringLiteral("/var/lib/lumenharbord");
        // The kill switch's nftables table, this daemon instance's own (KillSwitch::tableName).
        QString killSwitchTable = KillSwitch::defaultTable;
        // The nftables match for the sockets of the applications outside the tunnel; nothing when
        // applications cannot run outside it.
        std::optional<QString> excludedSockets;
    };

    static const QString tunnelInterface;
    static const QString tapInterface;
    // How long openvpn has to close the tunnel before it is killed.
    static constexpr int StopTimeoutMs = 5000;

    explicit OpenVPNEngine(Settings settings, QObject* parent = nullptr);
    ~OpenVPNEngine() override;

    void connectVPN(const OpenVPNConfigurationModel& configuration) override;
    void disconnectVPN() override;
    void enableKillSwitch(const QList<quint64>& processIDs, const QStringList& domains, uid_t clientUser) override;
    void disableKillSwitch() override;
    void setLocalNetworkAccess(bool allowed) override;
    void logout() override;
    void clientGone() override;

    // The daemon's directives, written after the client's.
    static QString daemonDirectives(const QString& deviceType, const QString& managementSocket, bool withCredentials);

private:
    enum class State { Idle, Connecting, Connected, Disconnecting };

    bool prepareRunDirectory(QString* problem);
    PrivateFile configurationFile() const;
    bool writeConfiguration(const QString& text, QString* problem);
    void removeConfiguration();
    void startStopping();
    void stopAfterError();
    void finish();
    void refuse(const QString& uid, const QString& text, bool isAuthError);

    void onStateChanged(const OpenVPNManagement::State& state);
    void onByteCount(quint64 received, quint64 sent);
    void onCredentialsRequested();
    void onCommandFailed();
    void onAuthenticationFailed();
    void onLogLine(const QString& text);
    void onProcessFinished();
    void onProcessError(QProcess::ProcessError error);
    void onHoldRequested();

    // Keeping a tunnel that was up.
    void watchNetwork(const std::optional<IPAddress>& server);
    void stopWatchingNetwork();
    void beginRestoring(const QString& reason);
    void restartTunnel(const QString& reason);
    bool mayLeaveHold() const;
    void onPathLost(const QString& description);
    void onPathChanged(const QString& description);
    void onAboutToSleep();
    void onResumed();

    Settings m_settings;
    State m_state = State::Idle;
    QString m_uid;
    QString m_username;
    QString m_password;
    AcceptedConfiguration m_configuration;
    QString m_interface;
    // Set once an error has been reported for this attempt, so its end is not reported as another.
    bool m_errorReported = false;
    quint64 m_lastReceived = 0;
    quint64 m_lastSent = 0;
    // What openvpn reported with the tunnel's interface, until it is put in place.
    DNSSettings m_pushedDNS;
    // A tunnel that was up is being set up again.
    bool m_restoring = false;
    // The way to the server is gone, or the machine sleeps: openvpn stays on hold meanwhile.
    bool m_pathLost = false;
    bool m_sleeping = false;
    bool m_held = false;

    std::unique_ptr<QProcess> m_process;
    OpenVPNManagement* m_management = nullptr;
    QTimer m_stopTimer;
    DNSConfigurator m_dns;

    KillSwitchController m_killSwitch;
    NetworkPathMonitor m_network;
    SleepMonitor m_sleep;
};
