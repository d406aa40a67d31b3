#pragma once

#include "models/TimePoint.h"
#include "network/BaseRequest.h"

// Fetches the service notifications (account API "/notifications") and stores them in place of
// the old list, keeping each notification's shown flag.
class NotificationsRequest : public BaseRequest {
    Q_OBJECT

public:
    NotificationsRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent);

    TimePoint getRetrievedDate() const { return m_retrievedDate; }

protected slots:
    void onRequestSucceed(const QVariantMap& map) override;

private:
    const TimePoint m_retrievedDate;
};
