#include "modules/SettingsModule.h"

#include "core/SettingsManager.h"

SettingsModule::SettingsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::settingsModelChanged, this, &SettingsModule::vpnKillSwitchChanged);
}

bool SettingsModule::getIsVPNKillSwitchEnabled() const
{
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    return settings && settings->getVpnKillSwitch();
}

void SettingsModule::doEnableVPNKillSwitch()
{
    storeKillSwitch(true);
}

void SettingsModule::doDisableVPNKillSwitch()
{
    storeKillSwitch(false);
}

void SettingsModule::storeKillSwitch(bool enabled)
{
    const std::optional<SettingsModel> stored = m_settingsManager->fetchSettingsModel();
    // A record left with nothing in it is no record: storing the empty value removes it.
    m_settingsManager->storeSettingsModel(stored
            ? SettingsModel::create(stored->getSelectedConfiguration(), stored->getConnectedConfiguration(), enabled,
                stored->getLoggedInDate())
            : SettingsModel::create(std::nullopt, std::nullopt, enabled, std::nullopt));
}
