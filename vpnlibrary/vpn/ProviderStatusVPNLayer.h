#pragma once

#include "vpn/BaseVPNFilterLayer.h"

class SettingsManager;

// Lets a connect through only while the stored provider record says that this installation is
// enabled, and aborts the connection when the record stops saying so.
class ProviderStatusVPNLayer : public BaseVPNFilterLayer {
    Q_OBJECT

public:
    ProviderStatusVPNLayer(SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent);

public slots:
    void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) override;

private slots:
    void onProviderChanged();

private:
    bool isEnabled() const;

    SettingsManager* const m_settingsManager;
};
