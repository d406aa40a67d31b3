#pragma once

#include "vpn/BaseVPNFilterLayer.h"

#include <QPointer>

#include <functional>

class BaseRequest;
class QTimer;

// A filter that asks the web API before it lets a connect pass inward. While its request runs it
// owns the status (Connecting) and a disconnect cancels the request instead of reaching the
// daemon; otherwise it mirrors the status of the inner layers.
class RequestVPNFilterLayer : public BaseVPNFilterLayer {
    Q_OBJECT

public:
    RequestVPNFilterLayer(BaseVPNLayer* inner, QObject* parent);

    Status getStatus() const override;

public slots:
    // Cancels a running request: Cancelling after 20 ms, the cancel text and Idle after 50 ms.
    // Without a request the call passes inward.
    void disconnectFromVPN() override;

protected:
    // Enters Connecting for a new attempt and drops the attempt that may still be running.
    void beginAttempt(std::function<void()> onAllowed, QString cancelText);
    // Makes `request` (a child of this layer) the running one.
    void trackRequest(BaseRequest* request);
    // The service allowed the connect: pass it inward and follow the inner layers from now on.
    void allowAttempt();
    // Drops the running request; its late result is never seen. Safe from inside its own signal.
    void finishRequest();
    void setOwnStatus(Status status);

private slots:
    void onStatusChanged(BaseVPNLayer::Status status);
    void onParentError();

private:
    Status m_status;
    QPointer<BaseRequest> m_request;
    QTimer* m_cancellingTimer;
    QTimer* m_cancelledTimer;
    std::function<void()> m_onAllowed;
    QString m_cancelText;
};
