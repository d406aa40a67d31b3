#include "firewall/KillSwitchController.h"

#include "firewall/NftablesMonitor.h"
#include "service/DaemonLog.h"
#include "system/PrivateDirectory.h"

#include "core/LoggerManager.h"
#include "core/ServiceUrls.h"

#include <QHostAddress>
#include <QHostInfo>

namespace {

// What a client chose, as it may appear in a log line.
QString peer(const QString& text)
{
    return LoggerManager::peerText(text);
}

} // namespace

KillSwitchController::KillSwitchController(QString stateDirectory, QString table, QObject* parent)
    : QObject(parent)
    , m_killSwitch(std::move(table))
    , m_record(stateDirectory)
    , m_stateDirectory(std::move(stateDirectory))
    , m_monitor(new NftablesMonitor(this))
    , m_routes(OutsideTunnelRoutes::identityFor(m_killSwitch.table()))
    , m_excludedTraffic(m_killSwitch.table())
{
    m_lookupTimer.setSingleShot(true);
    m_lookupTimer.setInterval(LookupTimeoutMs);
    connect(
        &m_lookupTimer, &QTimer::timeout, this, [this] {
            if (m_pendingLookups > 0) {
                qCInfo(lcFirewall).noquote()
                    << QStringLiteral("Kill switch: %1 API hosts not resolved in time").arg(m_pendingLookups);
                m_pendingLookups = 0;
                ++m_lookupGeneration;
                keepKnownAPIAddresses();
                update();
            }
        });
    connect(m_monitor, &NftablesMonitor::tableMayBeGone, this, &KillSwitchController::onTableMayBeGone);
}

KillSwitchController::~KillSwitchController()
{
    // No tunnel outlives the daemon, so neither do the routes kept ahead of one.
    if (m_routes.isApplied()) {
        QString problem;
        if (!m_routes.remove(&problem)) {
            qCWarning(lcRouting).noquote() << QStringLiteral("Local network routes: %1").arg(problem);
        }
    }
    if (m_excludedTraffic.isApplied()) {
        QString problem;
        if (!m_excludedTraffic.remove(&problem)) {
            qCWarning(lcRouting).noquote() << QStringLiteral("Excluded applications' routes: %1").arg(problem);
        }
    }
    // A stop is often a restart (an upgrade, the service manager): the table stays while the user
    // wants the kill switch, so that no packet leaves in the gap; the next start applies it again.
    if (m_on) {
        qCInfo(lcFirewall).noquote() << QStringLiteral(
            "Kill switch stays on while the daemon is stopped: table %1 kept")
                                            .arg(m_killSwitch.table());
    } else if (m_killSwitch.isApplied()) {
        QString problem;
        qCInfo(lcFirewall).noquote() << (m_killSwitch.remove(&problem)
                ? QStringLiteral("Kill switch removed")
                : QStringLiteral("Kill switch cannot be removed: %1").arg(problem));
    }
}

QList<quint16> KillSwitchController::apiPorts()
{
    QList<quint16> ports;
    for (const QUrl& base : { ServiceUrls::accountApi(), ServiceUrls::platformApi() }) {
        const int port = base.port(base.scheme() == QLatin1String("http") ? 80 : 443);
        if (port > 0 && port <= 65535 && !ports.contains(static_cast<quint16>(port))) {
            ports << static_cast<quint16>(port);
        }
    }
    return ports;
}

void KillSwitchController::restore()
{
    QString problem;
    if (!m_monitor->start(&problem)) {
        qCWarning(lcFirewall).noquote()
            << QStringLiteral("Kill switch: %1; a removed table is not noticed").arg(problem);
    }
    problem.clear();
    if (!PrivateDirectory::prepare(m_stateDirectory, &problem)) {
        qCWarning(lcFirewall).noquote() << QStringLiteral("Kill switch: %1").arg(problem);
    }
    problem.clear();
    // Rules of a daemon that did not stop cleanly would outlive the tunnel they were made for.
    if (!m_routes.remove(&problem)) {
        qCWarning(lcRouting).noquote() << QStringLiteral("Local network routes: %1").arg(problem);
    }
    problem.clear();
    if (!m_excludedTraffic.remove(&problem)) {
        qCWarning(lcRouting).noquote() << QStringLiteral("Excluded applications' routes: %1").arg(problem);
    }
    problem.clear();
    const KillSwitchRecord::Content recorded = m_record.load(&problem);
    if (!problem.isEmpty()) {
        qCWarning(lcFirewall).noquote() << QStringLiteral("Kill switch: %1; taken as on").arg(problem);
    }
    switch (recorded.setting) {
    case KillSwitchRecord::Setting::On:
        // The user turned it on and nobody turned it off: it blocks again before any client is
        // served, with the API hosts open (their addresses cannot be looked up now) and no server
        // until a connect names one.
        m_on = true;
        m_apiAddresses = recorded.apiAddresses;
        m_clientUser = recorded.clientUser;
        m_localNetwork = recorded.localNetwork;
        m_recorded = recorded;
        qCInfo(lcFirewall).noquote()
            << QStringLiteral("Kill switch recorded on in %1: applying it before serving clients").arg(m_record.path());
        update();
        return;
    case KillSwitchRecord::Setting::Missing:
        // The record was lost (or never written: the state directory was read-only) while a table
        // blocks: the switch counts as on until the user turns it off.
        if (m_killSwitch.exists()) {
            m_on = true;
            qCInfo(lcFirewall).noquote() << QStringLiteral(
                "Kill switch table %1 found without a record: kept on until the user turns the switch off")
                                                .arg(m_killSwitch.table());
            update();
        }
        return;
    case KillSwitchRecord::Setting::Off:
        // The user turned it off while this daemon could not act on it: nobody would lift the table.
        if (m_killSwitch.exists()) {
            qCInfo(lcFirewall).noquote() << (m_killSwitch.remove(&problem)
                    ? QStringLiteral("Kill switch recorded off: removed the table left by an earlier run")
                    : QStringLiteral("Kill switch recorded off, but the table left by an earlier run cannot be "
                                     "removed: %1")
                          .arg(problem));
        }
        m_recorded = recorded;
        return;
    }
}

void KillSwitchController::enable(uid_t clientUser, const QStringList& apiHosts)
{
    qCInfo(lcFirewall).noquote() << QStringLiteral("Kill switch requested (client user %1, API hosts %2)")
                                        .arg(QString::number(clientUser), peer(apiHosts.join(QLatin1Char(','))));
    m_on = true;
    m_clientUser = clientUser;
    // Recorded at once, with the addresses known so far: the lookups take a while.
    record();
    resolveAPIHosts(apiHosts);
}

void KillSwitchController::disable()
{
    m_on = false;
    ++m_lookupGeneration;
    m_pendingLookups = 0;
    m_lookupTimer.stop();
    QString problem;
    const KillSwitchRecord::Content off { KillSwitchRecord::Setting::Off, {}, std::nullopt,
        KillSwitchPolicy::LocalNetwork::Blocked };
    if (m_record.saveOff(&problem)) {
        m_recorded = off;
        m_recordFailed = false;
    } else {
        // The table goes all the same; a restart finds the old record and blocks again (fails closed).
        qCWarning(lcFirewall).noquote() << QStringLiteral("Kill switch: off not recorded: %1").arg(problem);
        emit error(tr("The kill switch setting could not be saved"));
    }
    if (m_killSwitch.remove(&problem)) {
        m_applied.reset();
        qCInfo(lcFirewall).noquote() << QStringLiteral("Kill switch off: table removed");
    } else {
        qCWarning(lcFirewall).noquote() << QStringLiteral("Kill switch cannot be removed: %1").arg(problem);
        emit error(tr("The kill switch could not be turned off"));
    }
}

void KillSwitchController::setLocalNetwork(KillSwitchPolicy::LocalNetwork localNetwork)
{
    if (localNetwork == m_localNetwork) {
        return;
    }
    m_localNetwork = localNetwork;
    qCInfo(lcFirewall).noquote() << (localNetwork == KillSwitchPolicy::LocalNetwork::Allowed
            ? QStringLiteral("Local network access allowed")
            : QStringLiteral("Local network access not allowed"));
    update();
    updateRoutes();
}

void KillSwitchController::tunnelConnecting(const QList<VPNEndpoint>& servers)
{
    m_tunnel = Tunnel::Connecting;
    m_servers = servers;
    m_interface.reset();
    update();
    updateRoutes();
}

void KillSwitchController::addServer(const VPNEndpoint& server)
{
    if (m_tunnel == Tunnel::Down || m_servers.contains(server)) {
        return;
    }
    m_servers << server;
    update();
}

void KillSwitchController::tunnelConnected(
    const InterfaceName& tunnel, const std::optional<OutsideTunnelRoutes::WayOut>& wayOut)
{
    if (m_tunnel == Tunnel::Down) {
        return;
    }
    m_tunnel = Tunnel::Connected;
    m_interface = tunnel;
    m_wayOut = wayOut;
    update();
    updateRoutes();
}

void KillSwitchController::tunnelDown()
{
    m_tunnel = Tunnel::Down;
    m_servers.clear();
    m_interface.reset();
    m_wayOut.reset();
    update();
    updateRoutes();
}

void KillSwitchController::setExcludedSockets(std::optional<QString> match)
{
    m_excludedSockets = std::move(match);
}

KillSwitchPolicy KillSwitchController::policy() const
{
    const APIAllowance api { m_apiAddresses, apiPorts(), m_clientUser };
    if (m_tunnel == Tunnel::Connected && m_interface) {
        return KillSwitchPolicy(
            KillSwitchPolicy::Connected { api, m_servers, *m_interface }, m_localNetwork, m_excludedSockets);
    }
    if (m_tunnel != Tunnel::Down) {
        return KillSwitchPolicy(KillSwitchPolicy::Connecting { api, m_servers }, m_localNetwork, m_excludedSockets);
    }
    return KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, m_localNetwork, m_excludedSockets);
}

void KillSwitchController::update()
{
    if (!m_on || m_pendingLookups > 0) {
        return;
    }
    record();
    const KillSwitchPolicy wanted = policy();
    if (m_applied && *m_applied == wanted) {
        return;
    }
    QString problem;
    if (m_killSwitch.apply(wanted, &problem)) {
        m_applied = wanted;
        qCInfo(lcFirewall).noquote() << QStringLiteral("Kill switch applied: %1").arg(wanted.describe());
    } else {
        // Whatever table was there stays: a rule set that cannot be applied must not open the way.
        qCWarning(lcFirewall).noquote()
            << QStringLiteral("Kill switch cannot be applied; whatever table was there stays: %1").arg(problem);
        emit error(tr("Kill switch could not be applied"));
    }
}

void KillSwitchController::record()
{
    const KillSwitchRecord::Content on { KillSwitchRecord::Setting::On, m_apiAddresses, m_clientUser, m_localNetwork };
    if (m_recorded && *m_recorded == on) {
        return;
    }
    QString problem;
    if (m_record.saveOn(m_apiAddresses, m_clientUser, m_localNetwork, &problem)) {
        m_recorded = on;
        m_recordFailed = false;
        return;
    }
    m_recorded.reset();
    qCWarning(lcFirewall).noquote()
        << QStringLiteral("Kill switch: not recorded, a restart would not apply it again: %1").arg(problem);
    // Once per failure, not with every change of the tunnel that tries again.
    if (!m_recordFailed) {
        m_recordFailed = true;
        emit error(tr("The kill switch setting could not be saved"));
    }
}

void KillSwitchController::resolveAPIHosts(const QStringList& hosts)
{
    const quint64 generation = ++m_lookupGeneration;
    // Under a kill switch that is already on, DNS outside the tunnel is blocked: a host that does
    // not resolve keeps the addresses it had.
    m_knownAPIAddresses = m_apiAddresses;
    m_apiAddresses.clear();
    m_pendingLookups = 0;
    for (const QString& host : hosts) {
        if (const std::optional<IPAddress> literal = IPAddress::parse(host)) {
            addAPIAddress(*literal);
            continue;
        }
        ++m_pendingLookups;
        // Resolved before the table goes in: once it is there, name lookups outside the tunnel fail.
        QHostInfo::lookupHost(host, this, [this, generation](const QHostInfo& info) {
            if (generation != m_lookupGeneration) {
                return;
            }
            if (info.addresses().isEmpty()) {
                keepKnownAPIAddresses();
            }
            for (const QHostAddress& resolved : info.addresses()) {
                // A scoped link-local address (from a hosts file, say) is refused like any other.
                if (const std::optional<IPAddress> address = IPAddress::parse(resolved.toString())) {
                    addAPIAddress(*address);
                }
            }
            if (--m_pendingLookups == 0) {
                m_lookupTimer.stop();
                update();
            }
        });
    }
    if (m_pendingLookups > 0) {
        m_lookupTimer.start();
    } else {
        update();
    }
}

void KillSwitchController::addAPIAddress(const IPAddress& address)
{
    if (!m_apiAddresses.contains(address)) {
        m_apiAddresses << address;
    }
}

void KillSwitchController::keepKnownAPIAddresses()
{
    for (const IPAddress& address : qAsConst(m_knownAPIAddresses)) {
        addAPIAddress(address);
    }
}

void KillSwitchController::onTableMayBeGone()
{
    if (!m_on || !m_applied || m_killSwitch.isIntact()) {
        return;
    }
    qCWarning(lcFirewall).noquote() << QStringLiteral(
        "Kill switch table %1 was removed or changed by another program; putting it back")
                                           .arg(m_killSwitch.table());
    m_applied.reset();
    update();
    if (m_applied) {
        emit message(tr("The kill switch was removed by another program and has been put back"));
    }
}

void KillSwitchController::updateRoutes()
{
    updateExcludedTraffic();
    // Routes matter only once the tunnel's own are in place; they are taken again with every step of
    // the tunnel, so that a subnet that came or went since is followed.
    const bool wanted = m_localNetwork == KillSwitchPolicy::LocalNetwork::Allowed && m_tunnel == Tunnel::Connected
        && m_interface.has_value();
    QString problem;
    if (wanted) {
        const std::optional<QStringList> kept = m_routes.apply(m_interface->text(), &problem);
        if (kept) {
            qCInfo(lcRouting).noquote() << QStringLiteral("Local subnets kept outside the tunnel: %1")
                                               .arg(kept->isEmpty() ? QStringLiteral("none")
                                                                    : kept->join(QStringLiteral(", ")));
        } else {
            qCWarning(lcRouting).noquote() << QStringLiteral("Local network routes: %1").arg(problem);
            emit error(tr("The local network could not be kept outside the tunnel"));
        }
    } else if (m_routes.isApplied()) {
        if (m_routes.remove(&problem)) {
            qCInfo(lcRouting).noquote() << QStringLiteral("Local network routes removed");
        } else {
            qCWarning(lcRouting).noquote() << QStringLiteral("Local network routes: %1").arg(problem);
        }
    }
}

void KillSwitchController::updateExcludedTraffic()
{
    QString problem;
    if (m_excludedSockets && m_tunnel == Tunnel::Connected && m_interface) {
        const std::optional<QStringList> kept
            = m_excludedTraffic.apply(*m_excludedSockets, *m_interface, m_wayOut, &problem);
        if (kept) {
            qCInfo(lcRouting).noquote() << QStringLiteral("Excluded applications reach %1 outside the tunnel")
                                               .arg(kept->isEmpty() ? QStringLiteral("nothing")
                                                                    : kept->join(QStringLiteral(", ")));
        } else {
            qCWarning(lcRouting).noquote() << QStringLiteral("Excluded applications' routes: %1").arg(problem);
            emit error(tr("Applications outside the tunnel could not be taken around it"));
        }
    } else if (m_excludedTraffic.isApplied()) {
        if (m_excludedTraffic.remove(&problem)) {
            qCInfo(lcRouting).noquote() << QStringLiteral("Excluded applications' routes removed");
        } else {
            qCWarning(lcRouting).noquote() << QStringLiteral("Excluded applications' routes: %1").arg(problem);
        }
    }
}
