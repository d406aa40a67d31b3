#pragma once

#include "network/BaseRequest.h"

// Sends the user's rating of a connection (platform API "/review").
class VPNRatingRequest : public BaseRequest {
    Q_OBJECT

public:
    VPNRatingRequest(NetworkManager* manager, SettingsManager* settings, const QString& configuration,
        const QString& address, int rating, const QString& message, QObject* parent);

public slots:
    void execute() override;

private:
    const QString m_configuration;
    const QString m_address;
    const int m_rating;
    const QString m_message;
};
