#include "vpn/DaemonVPNLayer.h"

#include "core/SettingsManager.h"
#include "ipc/DaemonConnection.h"

DaemonVPNLayer::DaemonVPNLayer(DaemonConnection* daemonConnection, SettingsManager* settingsManager, QObject* parent)
    : BaseVPNLayer(parent)
    , m_daemonConnection(daemonConnection)
    , m_settingsManager(settingsManager)
{
    connect(daemonConnection, &DaemonConnection::connectedChanged, this, &DaemonVPNLayer::onConnectedChanged);
    connect(daemonConnection, &DaemonConnection::applicationError, this, &DaemonVPNLayer::onApplicationError);
    connect(daemonConnection, &DaemonConnection::applicationState, this, &BaseVPNLayer::applicationState);
    connect(daemonConnection, &DaemonConnection::vpnConnected, this, &DaemonVPNLayer::onVPNConnected);
    connect(daemonConnection, &DaemonConnection::vpnDisconnecting, this, &DaemonVPNLayer::onVPNDisconnecting);
    connect(daemonConnection, &DaemonConnection::vpnDisconnected, this, &DaemonVPNLayer::onVPNDisconnected);
    connect(daemonConnection, &DaemonConnection::vpnReconnecting, this, &DaemonVPNLayer::onVPNReconnecting);
    connect(daemonConnection, &DaemonConnection::vpnReconnected, this, &DaemonVPNLayer::onVPNReconnected);
    connect(daemonConnection, &DaemonConnection::vpnError, this, &BaseVPNLayer::vpnError);
    connect(daemonConnection, &DaemonConnection::vpnMessage, this, &BaseVPNLayer::vpnMessage);
    connect(daemonConnection, &DaemonConnection::vpnStatistics, this, &BaseVPNLayer::vpnStatistics);
    connect(settingsManager, &SettingsManager::settingsModelChanged, this, &DaemonVPNLayer::onVPNKillSwitchChanged);
    if (daemonConnection->isConnected()) {
        m_status = Idle;
    }
}

QString DaemonVPNLayer::getUid() const
{
    return m_currentConnection ? m_currentConnection->getUid() : QString();
}

QString DaemonVPNLayer::getName() const
{
    return m_currentConnection ? m_currentConnection->getName() : QString();
}

void DaemonVPNLayer::connectToVPN(const AccountModel& account, const ConfigurationModel& configuration)
{
    if (m_status == Unknown) {
        emit applicationError(m_daemonConnection->unavailableText());
        return;
    }
    if (m_status != Idle) {
        emit applicationError(tr("Already connected to VPN"));
        return;
    }
    std::optional<OpenVPNConfigurationModel> description = OpenVPNConfigurationModel::create(configuration, account);
    if (!description) {
        emit applicationError(tr("Configuration requires subscription"));
        return;
    }
    m_currentConnection = std::move(description);
    emit vpnMessage(tr("Connecting to %1").arg(getName()));
    setStatus(Connecting);
    m_daemonConnection->sendConnect(*m_currentConnection);
    sendSwitches(wantedSwitches());
}

void DaemonVPNLayer::disconnectFromVPN()
{
    if (m_status == Unknown) {
        emit applicationError(m_daemonConnection->unavailableText());
        return;
    }
    if (m_status == Idle) {
        return;
    }
    setStatus(m_status == Connecting ? Cancelling : Disconnecting);
    m_daemonConnection->sendDisconnect();
}

void DaemonVPNLayer::onConnectedChanged(bool connected)
{
    setStatus(connected ? Idle : Unknown);
    if (connected) {
        sendKillSwitchAfterReady();
    }
}

DaemonVPNLayer::Switches DaemonVPNLayer::wantedSwitches() const
{
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    return settings ? Switches { settings->getVpnKillSwitch(), settings->getAllowLocalNetwork() } : Switches {};
}

void DaemonVPNLayer::sendSwitches(const Switches& switches)
{
    if (switches.killSwitch) {
        m_daemonConnection->sendEnableVPNKillSwitch(switches.localNetwork);
    } else {
        m_daemonConnection->sendDisableVPNKillSwitch(switches.localNetwork);
    }
    m_sent = switches;
}

void DaemonVPNLayer::sendKillSwitchAfterReady()
{
    // A daemon that was restarted (a crash, an upgrade) learns the setting again at once, before the
    // next connect: a switch that is on is always sent, one that is off once there is a connection
    // it was turned off for.
    m_sent.reset();
    const Switches wanted = wantedSwitches();
    if (wanted.killSwitch || m_currentConnection) {
        sendSwitches(wanted);
    }
}

void DaemonVPNLayer::onApplicationError(const QString& error)
{
    setStatus(m_daemonConnection->isConnected() ? Idle : Unknown);
    emit applicationError(error);
}

void DaemonVPNLayer::onVPNConnected()
{
    emit applicationState(tr("Connected to %1").arg(getName()));
    setStatus(Connected);
}

void DaemonVPNLayer::onVPNDisconnecting()
{
    if (m_status == Cancelling || m_status == Disconnecting || m_status == Idle) {
        return;
    }
    emit vpnMessage(tr("Disconnecting from %1").arg(getName()));
    setStatus(Disconnecting);
}

void DaemonVPNLayer::onVPNDisconnected()
{
    if (m_status == Cancelling) {
        emit applicationState(tr("Cancelled connecting to %1").arg(getName()));
    } else {
        emit applicationState(tr("Disconnected from %1").arg(getName()));
    }
    setStatus(Idle);
}

void DaemonVPNLayer::onVPNReconnecting()
{
    // Only a tunnel that is up can be restored; an attempt still connecting, or one being taken
    // down, keeps its own status.
    if (m_status != Connected) {
        return;
    }
    emit applicationState(tr("Reconnecting to %1").arg(getName()));
    setStatus(Reconnecting);
}

void DaemonVPNLayer::onVPNReconnected()
{
    if (m_status != Reconnecting) {
        return;
    }
    emit applicationState(tr("Connected to %1").arg(getName()));
    setStatus(Connected);
}

void DaemonVPNLayer::onVPNKillSwitchChanged()
{
    // Once there has been a connection, every change of the record is sent on.
    if (m_currentConnection) {
        sendSwitches(wantedSwitches());
        return;
    }
    // Before a connect, a daemon that has not heard of a switch that is on has no table or tunnel
    // the choices could change; the next connect tells it. Once it heard the switch on, it hears
    // each change of the choices (the local network under a kill switch that blocks without a
    // tunnel), and only a change: the record holds other things as well.
    const Switches wanted = wantedSwitches();
    if (!m_sent || *m_sent == wanted) {
        return;
    }
    sendSwitches(wanted);
}

void DaemonVPNLayer::setStatus(Status status)
{
    if (status != m_status) {
        m_status = status;
        emit statusChanged(status);
    }
}
