#pragma once

#include "network/BaseRequest.h"

// Asks the account API ("/recover") to mail password-recovery instructions. Success arrives as
// passwordRecovered(message) with the service's confirmation text, failures as failed(error); both
// on a later event-loop turn.
class PasswordRecoveryRequest : public BaseRequest {
    Q_OBJECT

public:
    PasswordRecoveryRequest(NetworkManager* manager, SettingsManager* settings, const QString& email, QObject* parent);

public slots:
    void execute() override;

signals:
    void passwordRecovered(const QString& message);

protected slots:
    void onRequestSucceed(const QVariantMap& map) override;

private:
    const QString m_email;
};
