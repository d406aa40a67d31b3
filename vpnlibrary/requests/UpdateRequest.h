#pragma once

#include "network/BaseRequest.h"

// The periodic update check (platform API "/update"): refreshes the installation's status and the
// server list and reports an update offer or a required upgrade. The upgrade signals come while
// the reply is handled, before completed().
class UpdateRequest : public BaseRequest {
    Q_OBJECT

public:
    UpdateRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent);

signals:
    void automaticUpdateAvailable();
    void manualUpdateAvailable(const QString& url);
    void forceAutomaticUpgrade();
    void forceManualUpgrade(const QString& url);

protected slots:
    void onRequestSucceed(const QVariantMap& map) override;
};
