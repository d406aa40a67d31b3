/*
 * Reads and writes two flags in the stored settings record for QML. Each write fetches the whole
 * record, changes one flag through a SettingsModel helper and stores the result. Both change
 * signals come from the same settingsModelChanged, so either one fires on any change to the
 * record.
 */
#include "modules/SettingsModule.h"

#include "core/SettingsManager.h"

SettingsModule::SettingsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::settingsModelChanged, this, &SettingsModule::vpnKillSwitchChanged);
    connect(
        m_settingsManager, &SettingsManager::settingsModelChanged, this, &SettingsModule::localNetworkAccessChanged);
}

bool SettingsModule::getIsVPNKillSwitchEnabled() const
{
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    // No stored record reads as off.
    return settings && settings->getVpnKillSwitch();
}

void SettingsModule::doEnableVPNKillSwitch()
{
    // Only the kill switch flag changes; the other settings in the record are carried over by
    // withVpnKillSwitch.
    storeKillSwitch(true);
}

void SettingsModule::doDisableVPNKillSwitch()
{
    storeKillSwitch(false);
}

void SettingsModule::storeKillSwitch(bool enabled)
{
    // A record left with nothing in it is no record: storing the empty value removes it.
    m_settingsManager->storeSettingsModel(
        SettingsModel::withVpnKillSwitch(m_settingsManager->fetchSettingsModel(), enabled));
}

bool SettingsModule::getIsLocalNetworkAccessEnabled() const
{
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    // No stored record reads as not allowed.
    return settings && settings->getAllowLocalNetwork();
}

void SettingsModule::doEnableLocalNetworkAccess()
{
    storeLocalNetworkAccess(m_settingsManager, true);
}

void SettingsModule::doDisableLocalNetworkAccess()
{
    storeLocalNetworkAccess(m_settingsManager, false);
}

// Static and handed the settings manager, so it can be called without a module instance.
void SettingsModule::storeLocalNetworkAccess(SettingsManager* settingsManager, bool allowed)
{
    settingsManager->storeSettingsModel(
        SettingsModel::withLocalNetworkAccess(settingsManager->fetchSettingsModel(), allowed));
}
