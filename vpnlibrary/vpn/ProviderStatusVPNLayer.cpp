/*
 * Listens to the settings manager's provider-change signal and checks the stored provider record
 * both when a connect arrives and whenever that record changes; a failed check emits an
 * application error.
 */
#include "vpn/ProviderStatusVPNLayer.h"

#include "core/SettingsManager.h"

ProviderStatusVPNLayer::ProviderStatusVPNLayer(SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent)
    : BaseVPNFilterLayer(inner, parent)
    , m_settingsManager(settingsManager)
{
    connect(settingsManager, &SettingsManager::providerModelChanged, this, &ProviderStatusVPNLayer::onProviderChanged);
}

void ProviderStatusVPNLayer::connectToVPN(const AccountModel& account, const ConfigurationModel& configuration)
{
    if (!isEnabled()) {
        emit applicationError(tr("Not authorized to connect to VPN service"));
        return;
    }
    BaseVPNFilterLayer::connectToVPN(account, configuration);
}

void ProviderStatusVPNLayer::onProviderChanged()
{
    // Idle means no connection to abort, so a provider that turns disabled then is only caught by
    // the next connect.
    if (isEnabled() || getStatus() == Idle) {
        return;
    }
    emit applicationError(tr("Not authorized to connect to VPN service"));
    emit abortConnection();
}

bool ProviderStatusVPNLayer::isEnabled() const
{
    // A missing record counts as disabled.
    const std::optional<ProviderModel> provider = m_settingsManager->fetchProviderModel();
    return provider && provider->isEnabled();
}
