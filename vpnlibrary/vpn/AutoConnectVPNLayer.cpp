/*
 * Remembers in the settings which entry each fresh connection reached and, while armed, reconnects
 * to that entry the first time the inner chain reports Idle. The layer hears the inner status
 * through its own connection, alongside the forwarding its base class sets up. A user's disconnect
 * clears the remembered entry and disarms the layer. A new connection, or the automatic attempt
 * itself, also disarms it, so at most one reconnect is made automatically.
 */
#include "vpn/AutoConnectVPNLayer.h"

#include "core/SettingsManager.h"

#include <algorithm>
#include <utility>

AutoConnectVPNLayer::AutoConnectVPNLayer(SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent)
    : BaseVPNFilterLayer(inner, parent)
    , m_settingsManager(settingsManager)
{
    // statusChanged only reports changes, so a daemon that is already ready would never send this
    // layer an Idle; the check below runs the armed reconnect at once in that case.
    connect(inner, &BaseVPNLayer::statusChanged, this, &AutoConnectVPNLayer::onStatusChanged);
    if (inner->getStatus() == Idle) {
        onStatusChanged(Idle);
    }
}

void AutoConnectVPNLayer::disconnectFromVPN()
{
    // Clears the entry only when a record exists, since rememberConnectedConfiguration would
    // otherwise create a fresh record just to hold nothing.
    if (m_settingsManager->fetchSettingsModel()) {
        rememberConnectedConfiguration(std::nullopt);
    }
    m_armed = false;
    BaseVPNFilterLayer::disconnectFromVPN();
}

void AutoConnectVPNLayer::onStatusChanged(BaseVPNLayer::Status status)
{
    // A Connected that follows Reconnecting is the same tunnel coming back, so the sequence
    // Connected, Reconnecting, Connected writes the entry only once.
    const Status last = std::exchange(m_lastStatus, status);
    if (status == Connected && last != Reconnecting) {
        rememberConnectedConfiguration(getUid());
        m_armed = false;
    } else if (status == Idle && m_armed) {
        reconnectOnce();
    }
}

void AutoConnectVPNLayer::rememberConnectedConfiguration(const std::optional<QString>& uid)
{
    // Rewrites the whole record with only the connected entry changed and every other field kept;
    // when there is no record yet, one is created with defaults.
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    if (settings) {
        m_settingsManager->storeSettingsModel(SettingsModel::create(settings->getSelectedConfiguration(), uid,
            settings->getVpnKillSwitch(), settings->getLoggedInDate(), settings->getAllowLocalNetwork()));
    } else {
        m_settingsManager->storeSettingsModel(SettingsModel::create(std::nullopt, uid, false, std::nullopt));
    }
}

void AutoConnectVPNLayer::reconnectOnce()
{
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    // Any missing piece (no record, no remembered entry, the entry gone from the list, no account)
    // ends here and leaves the layer armed.
    if (!settings || !settings->getConnectedConfiguration()) {
        return;
    }
    const QString& uid = *settings->getConnectedConfiguration();
    const std::optional<std::vector<ConfigurationModel>> configurations
        = m_settingsManager->fetchConfigurationListModel();
    if (!configurations) {
        return;
    }
    const auto entry = std::find_if(configurations->begin(), configurations->end(),
        [&uid](const ConfigurationModel& configuration) { return configuration.getUid() == uid; });
    if (entry == configurations->end()) {
        return;
    }
    const std::optional<AccountModel> account = m_settingsManager->fetchAccountModel();
    if (!account) {
        return;
    }
    // Disarmed before connecting, because a refused or failed attempt returns the chain to Idle
    // and must not start a second automatic one.
    m_armed = false;
    BaseVPNFilterLayer::connectToVPN(*account, *entry);
}
