#include "vpn/RequestVPNFilterLayer.h"

#include "network/BaseRequest.h"

#include <QTimer>

namespace {

constexpr int cancellingDelayMs = 20;
constexpr int cancelledDelayMs = 50;

QTimer* singleShotTimer(int intervalMs, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

RequestVPNFilterLayer::RequestVPNFilterLayer(BaseVPNLayer* inner, QObject* parent)
    : BaseVPNFilterLayer(inner, parent)
    // The inner layers may be past Unknown already, e.g. over a daemon that was ready first.
    , m_status(inner->getStatus())
    , m_cancellingTimer(singleShotTimer(cancellingDelayMs, this))
    , m_cancelledTimer(singleShotTimer(cancelledDelayMs, this))
{
    stopStatusForwarding();
    connect(inner, &BaseVPNLayer::statusChanged, this, &RequestVPNFilterLayer::onStatusChanged);
    connect(inner, &BaseVPNLayer::applicationError, this, &RequestVPNFilterLayer::onParentError);
    connect(inner, &BaseVPNLayer::vpnError, this, &RequestVPNFilterLayer::onParentError);
    connect(m_cancellingTimer, &QTimer::timeout, this, [this] { setOwnStatus(Cancelling); });
    connect(m_cancelledTimer, &QTimer::timeout, this, [this] {
        emit applicationState(m_cancelText);
        setOwnStatus(Idle);
    });
}

BaseVPNLayer::Status RequestVPNFilterLayer::getStatus() const
{
    return m_status;
}

void RequestVPNFilterLayer::disconnectFromVPN()
{
    if (!m_request) {
        BaseVPNFilterLayer::disconnectFromVPN();
        return;
    }
    finishRequest();
    m_cancellingTimer->start();
    m_cancelledTimer->start();
}

void RequestVPNFilterLayer::beginAttempt(std::function<void()> onAllowed, QString cancelText)
{
    // A cancellation still under way would otherwise end the new attempt with its Idle.
    m_cancellingTimer->stop();
    m_cancelledTimer->stop();
    m_onAllowed = std::move(onAllowed);
    m_cancelText = std::move(cancelText);
    setOwnStatus(Connecting);
    finishRequest();
}

void RequestVPNFilterLayer::trackRequest(BaseRequest* request)
{
    m_request = request;
}

void RequestVPNFilterLayer::allowAttempt()
{
    finishRequest();
    if (m_onAllowed) {
        const std::function<void()> onAllowed = std::move(m_onAllowed);
        m_onAllowed = nullptr;
        onAllowed();
    }
    // An inner layer that refused the connect keeps its status and emits no change, so take it
    // over here; otherwise this layer would stay Connecting for ever.
    onStatusChanged(getBaseVPNLayer()->getStatus());
}

void RequestVPNFilterLayer::finishRequest()
{
    if (!m_request) {
        return;
    }
    BaseRequest* request = m_request;
    m_request = nullptr;
    request->disconnect(this);
    request->deleteLater();
}

void RequestVPNFilterLayer::setOwnStatus(Status status)
{
    if (status != m_status) {
        m_status = status;
        emit statusChanged(status);
    }
}

void RequestVPNFilterLayer::onStatusChanged(BaseVPNLayer::Status status)
{
    setOwnStatus(status);
}

void RequestVPNFilterLayer::onParentError()
{
    finishRequest();
}
