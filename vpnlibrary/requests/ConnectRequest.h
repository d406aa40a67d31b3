#pragma once

#include "models/AccountModel.h"
#include "models/ConfigurationModel.h"
#include "network/BaseRequest.h"

// Asks the account API ("/connect") whether the account may connect with the configuration.
// Exactly one of completed() (allowed), completedWithError(...) (refused, with the dialog to show)
// and failed(error) arrives per execution, on a later event-loop turn. Free and basic-login
// accounts are allowed without asking.
class ConnectRequest : public BaseRequest {
    Q_OBJECT

public:
    ConnectRequest(NetworkManager* manager, SettingsManager* settings, const AccountModel& account,
        const ConfigurationModel& configuration, QObject* parent);

public slots:
    void execute() override;

signals:
    // titles and actions are parallel lists: the buttons' texts and their action names.
    void completedWithError(
        const QString& title, const QString& message, const QStringList& titles, const QStringList& actions);

protected slots:
    void onRequestSucceed(const QVariantMap& map) override;

private:
    const AccountModel m_account;
    const ConfigurationModel m_configuration;
};
