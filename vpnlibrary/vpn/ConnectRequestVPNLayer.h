#pragma once

#include "vpn/RequestVPNFilterLayer.h"

#include <QStringList>

class NetworkManager;
class SettingsManager;

// Asks the service whether the account may connect with the entry before the connect goes further
// inward. A refusal comes with a dialog (title, message, buttons) for the user.
class ConnectRequestVPNLayer : public RequestVPNFilterLayer {
    Q_OBJECT

public:
    ConnectRequestVPNLayer(
        NetworkManager* networkManager, SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent);

public slots:
    void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) override;

signals:
    // The service refused; titles and actions are the buttons' texts and action names, in parallel.
    void showCustomError(QString title, QString message, QStringList titles, QStringList actions);

private slots:
    void onCompleted();
    void onCompletedWithError(
        const QString& title, const QString& message, const QStringList& titles, const QStringList& actions);
    void onFailed(const QString& error);

private:
    NetworkManager* const m_networkManager;
    SettingsManager* const m_settingsManager;
};
