/*
 * Before a connect goes inward, sends a ConnectRequest to the service and hands the inward connect
 * to the base's beginAttempt. A completed reply calls allowAttempt. A refusal raises the service's
 * dialog, and a failure raises an application error. In both of these cases the request is dropped
 * and this layer sets its own status to Idle.
 */
#include "vpn/ConnectRequestVPNLayer.h"

#include "requests/ConnectRequest.h"

ConnectRequestVPNLayer::ConnectRequestVPNLayer(
    NetworkManager* networkManager, SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent)
    : RequestVPNFilterLayer(inner, parent)
    , m_networkManager(networkManager)
    , m_settingsManager(settingsManager)
{
}

void ConnectRequestVPNLayer::connectToVPN(const AccountModel& account, const ConfigurationModel& configuration)
{
    // No progress text: the account check has already announced the attempt.
    beginAttempt([this, account, configuration] { BaseVPNFilterLayer::connectToVPN(account, configuration); },
        tr("Cancelled connecting to %1").arg(configuration.getName()));

    // Parented to this layer; trackRequest registers it with the base so that finishRequest can
    // drop it later.
    auto* request = new ConnectRequest(m_networkManager, m_settingsManager, account, configuration, this);
    connect(request, &ConnectRequest::completed, this, &ConnectRequestVPNLayer::onCompleted);
    connect(request, &ConnectRequest::completedWithError, this, &ConnectRequestVPNLayer::onCompletedWithError);
    connect(request, &ConnectRequest::failed, this, &ConnectRequestVPNLayer::onFailed);
    trackRequest(request);
    request->execute();
}

void ConnectRequestVPNLayer::onCompleted()
{
    allowAttempt();
}

// A refusal reports no applicationError, only the dialog.
void ConnectRequestVPNLayer::onCompletedWithError(
    const QString& title, const QString& message, const QStringList& titles, const QStringList& actions)
{
    // Idle is set before the request is dropped here, the reverse of the order in onFailed.
    setOwnStatus(Idle);
    finishRequest();
    emit showCustomError(title, message, titles, actions);
}

void ConnectRequestVPNLayer::onFailed(const QString& error)
{
    // Dropped first, so that the controller's disconnect in answer to the error is no cancellation.
    finishRequest();
    emit applicationError(error);
    setOwnStatus(Idle);
}
