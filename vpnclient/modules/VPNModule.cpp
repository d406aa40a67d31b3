/*
 * Bridges the VPN client object and the stored settings to QML. Client signals are forwarded, or
 * turned into one signal per status. The module keeps two pieces of state: the last status seen
 * and the uid of the configuration that would be used. isVPNAvailable needs both, so status
 * changes and settings or list changes each recompute it and emit only when its value really
 * changes. Login re-syncs both pieces of state; logout disconnects if needed and then logs the
 * client out.
 */
#include "modules/VPNModule.h"

#include "core/SettingsManager.h"

VPNModule::VPNModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, ClientImpl* client, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
    , m_client(client)
{
    connect(m_client, &ClientImpl::statusChanged, this, &VPNModule::onVPNStatusChanged);
    // Forwards each client error unchanged as vpnError.
    connect(m_client, &ClientImpl::errorOccurred, this, [this](const QString& error) { emit vpnError(error); });
    connect(m_client, &ClientImpl::showCustomError, this, &VPNModule::vpnCustomError);
    connect(m_client, &ClientImpl::connectedTimeChanged, this, &VPNModule::connectedTimeChanged);
    connect(m_client, &ClientImpl::ipAddressChanged, this, &VPNModule::connectedAddressChanged);
    // An invalid account reaches QML as forceLogout; this module does not log the user out itself.
    connect(m_client, &ClientImpl::accountIsInvalid, this, &VPNModule::forceLogout);
    connect(m_client, &ClientImpl::daemonRefusalChanged, this, &VPNModule::daemonRefusalChanged);
    connect(m_settingsManager, &SettingsManager::settingsModelChanged, this, &VPNModule::onConfigurationChanged);
    connect(m_settingsManager, &SettingsManager::availableConfigurationsListModelChanged, this,
        &VPNModule::onConfigurationsListChanged);
}

// Example: Connected with the name "Paris" gives "Connected to Paris". Idle and Unavailable ignore
// the name.
QString VPNModule::statusText(ClientImpl::Status status, const QString& configurationName)
{
    switch (status) {
    case ClientImpl::Status::Connecting:
        return tr("Connecting to %1").arg(configurationName);
    case ClientImpl::Status::Connected:
        return tr("Connected to %1").arg(configurationName);
    case ClientImpl::Status::Reconnecting:
        return tr("Reconnecting to %1").arg(configurationName);
    case ClientImpl::Status::Disconnecting:
    // Cancelling is shown as disconnecting.
    case ClientImpl::Status::Cancelling:
        return tr("Disconnecting from %1").arg(configurationName);
    case ClientImpl::Status::Idle:
    case ClientImpl::Status::Unavailable:
        break;
    }
    return tr("Not running");
}

void VPNModule::connectToVPN()
{
    m_client->connectToVPN();
}

void VPNModule::disconnectFromVPN()
{
    m_client->disconnectFromVPN();
}

bool VPNModule::getIsVPNAvailable() const
{
    // Example: Idle with a uid set is available; Connected with no configuration is not.
    return m_lastStatus != ClientImpl::Status::Unavailable && !m_configurationUid.isEmpty();
}

bool VPNModule::getIsVPNConnected() const
{
    // Every status except Idle and Unavailable counts as connected, including Connecting and
    // Disconnecting.
    return m_lastStatus != ClientImpl::Status::Unavailable && m_lastStatus != ClientImpl::Status::Idle;
}

void VPNModule::onUserLoggedIn()
{
    // Emits only if the client's status differs from m_lastStatus.
    onVPNStatusChanged();
    onConfigurationChanged();
}

void VPNModule::onUserLoggedOut()
{
    const ClientImpl::Status status = m_client->getStatus();
    // A disconnect is requested only from an active status, and logout follows without waiting for
    // it.
    if (status != ClientImpl::Status::Unavailable && status != ClientImpl::Status::Idle) {
        m_client->disconnectFromVPN();
    }
    m_client->logout();
}

void VPNModule::onVPNStatusChanged()
{
    const ClientImpl::Status status = m_client->getStatus();
    // A repeated signal carrying the same status emits nothing.
    if (status == m_lastStatus) {
        return;
    }
    const QString name = m_client->getConfigurationName();
    emit vpnNotification(true, statusText(status, name));
    switch (status) {
    case ClientImpl::Status::Connecting:
        emit vpnConnecting(name);
        break;
    case ClientImpl::Status::Connected:
        emit vpnConnected(name);
        break;
    case ClientImpl::Status::Reconnecting:
        emit vpnReconnecting(name);
        break;
    case ClientImpl::Status::Disconnecting:
    case ClientImpl::Status::Cancelling:
        emit vpnDisconnecting(name);
        break;
    case ClientImpl::Status::Idle:
    case ClientImpl::Status::Unavailable:
        emit vpnDisconnected();
        break;
    }
    // The old values are taken while m_lastStatus still holds the previous status. Assigning it
    // first would make both comparisons equal and suppress the change signals.
    const bool wasAvailable = getIsVPNAvailable();
    const bool wasConnected = getIsVPNConnected();
    m_lastStatus = status;
    if (wasAvailable != getIsVPNAvailable()) {
        emit isVPNAvailableChanged();
    }
    if (wasConnected != getIsVPNConnected()) {
        emit isVPNConnectedChanged();
    }
}

void VPNModule::onConfigurationChanged()
{
    const bool wasAvailable = getIsVPNAvailable();
    // Picks the configuration named in the settings if the list contains it, otherwise the list's
    // first entry. With no stored list, nothing is picked.
    std::optional<ConfigurationModel> configuration;
    if (const std::optional<AvailableConfigurationsListModel> list
        = m_settingsManager->fetchAvailableConfigurationsListModel()) {
        if (const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
            settings && settings->getSelectedConfiguration()) {
            configuration = list->find(*settings->getSelectedConfiguration());
        }
        // A selected uid that is missing from the list falls back to the first entry, not to none.
        if (!configuration) {
            configuration = list->first();
        }
    }
    // An empty uid makes getIsVPNAvailable false whatever the status.
    m_configurationUid = configuration ? configuration->getUid() : QString();
    if (wasAvailable != getIsVPNAvailable()) {
        emit isVPNAvailableChanged();
    }
}

void VPNModule::onConfigurationsListChanged()
{
    // List changes go through the same selection, because removing an entry can change which
    // configuration is picked.
    onConfigurationChanged();
}
