#pragma once

#include "network/BaseRequest.h"

// Registers this installation with the platform API ("/provision") once: stores the node
// identifier and status it returns. With a registration already stored it completes without
// asking.
class ProvisionRequest : public BaseRequest {
    Q_OBJECT

public:
    ProvisionRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent);

public slots:
    void execute() override;

protected slots:
    void onRequestSucceed(const QVariantMap& map) override;
};
