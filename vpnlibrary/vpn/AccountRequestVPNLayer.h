#pragma once

#include "vpn/RequestVPNFilterLayer.h"

class NetworkManager;
class SettingsManager;

// Checks the signed-in account with the service before a connect goes further inward.
class AccountRequestVPNLayer : public RequestVPNFilterLayer {
    Q_OBJECT

public:
    AccountRequestVPNLayer(
        NetworkManager* networkManager, SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent);

public slots:
    void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) override;

signals:
    // The service rejected the account.
    void accountIsInvalid();

private slots:
    void onAccountValid();
    void onAccountIsInvalid(const QString& error);
    void onNetworkError(const QString& error);

private:
    NetworkManager* const m_networkManager;
    SettingsManager* const m_settingsManager;
};
