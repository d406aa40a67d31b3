#include "vpn/AccountRequestVPNLayer.h"

#include "requests/AccountRequest.h"

AccountRequestVPNLayer::AccountRequestVPNLayer(
    NetworkManager* networkManager, SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent)
    : RequestVPNFilterLayer(inner, parent)
    , m_networkManager(networkManager)
    , m_settingsManager(settingsManager)
{
}

void AccountRequestVPNLayer::connectToVPN(const AccountModel& account, const ConfigurationModel& configuration)
{
    // Reports the new entry at once, while the check still runs.
    storeConfiguration(configuration);
    beginAttempt([this, account, configuration] { BaseVPNFilterLayer::connectToVPN(account, configuration); },
        tr("Cancelled connecting to %1").arg(configuration.getName()));
    emit vpnMessage(tr("Verifying account"));

    auto* request = new AccountRequest(m_networkManager, m_settingsManager, account, this);
    connect(request, &AccountRequest::accountValid, this, &AccountRequestVPNLayer::onAccountValid);
    connect(request, &AccountRequest::accountInvalid, this, &AccountRequestVPNLayer::onAccountIsInvalid);
    connect(request, &AccountRequest::networkError, this, &AccountRequestVPNLayer::onNetworkError);
    trackRequest(request);
    request->execute();
}

void AccountRequestVPNLayer::onAccountValid()
{
    allowAttempt();
}

// The request is dropped before the error goes out: the controller answers an error during an
// attempt with a disconnect, which must not be taken for a cancellation of this finished check.
void AccountRequestVPNLayer::onAccountIsInvalid(const QString& error)
{
    finishRequest();
    emit applicationError(error);
    setOwnStatus(Idle);
    emit accountIsInvalid();
}

void AccountRequestVPNLayer::onNetworkError(const QString& error)
{
    finishRequest();
    emit applicationError(error);
    setOwnStatus(Idle);
}
