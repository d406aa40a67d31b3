/*
 * Sends one POST through the network manager with a common set of client parameters added, and
 * reports the outcome through its own completed and failed signals. post wires the network
 * request's result to onRequestSucceed and onRequestFailed, which call requestSucceed and
 * requestFailed. Those hand the emit to a zero-delay timer, so listeners are called from the event
 * loop after the network request's signal handling has returned. cancel cuts signalling in both
 * directions and schedules deletion.
 */
#include "network/BaseRequest.h"

#include "core/SettingsManager.h"
#include "models/ProviderModel.h"
#include "network/NetworkManager.h"
#include "network/NetworkRequest.h"

#include <QLocale>
#include <QTimer>

BaseRequest::BaseRequest(
    NetworkManager* manager, SettingsManager* settings, const QUrl& url, const QString& name, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_settings(settings)
    , m_url(url)
    , m_name(name)
{
}

QUrl BaseRequest::endpoint(const QUrl& base, const QString& path)
{
    // Plain text concatenation with no separator added, so the path must begin with one when the
    // base does not end with one.
    return QUrl(base.toString() + path);
}

BaseRequest::StringMap BaseRequest::withCommonParameters(const StringMap& params, SettingsManager* settings)
{
    StringMap result = params;
    result.insert(QStringLiteral("language"), QLocale::system().name());
    result.insert(QStringLiteral("platform"), ProviderModel::platform);
    result.insert(QStringLiteral("subplatform"), ProviderModel::subplatform);
    result.insert(QStringLiteral("version"), ProviderModel::version);
    result.insert(QStringLiteral("deviceid"), ProviderModel::deviceID);
    result.insert(QStringLiteral("provider"), ProviderModel::providerID);
    // The node parameter is added only when settings are given and hold a provider model.
    if (settings) {
        if (const auto provider = settings->fetchProviderModel()) {
            result.insert(QStringLiteral("node"), provider->getNodeID());
        }
    }
    return result;
}

void BaseRequest::execute()
{
    post({});
}

void BaseRequest::post(const StringMap& params)
{
    // The network request belongs to the manager, so it finishes its exchange even if this
    // request goes away; it releases itself once its last signal has been delivered.
    NetworkRequest* request
        = NetworkRequest::post(m_manager, m_name, m_url, {}, withCommonParameters(params, m_settings), m_manager);
    connect(request, &NetworkRequest::completed, this, &BaseRequest::onRequestSucceed);
    connect(request, &NetworkRequest::failed, this, &BaseRequest::onRequestFailed);
    connect(request, &NetworkRequest::completed, request, &QObject::deleteLater);
    connect(request, &NetworkRequest::failed, request, &QObject::deleteLater);
    m_networkRequest = request;
}

void BaseRequest::cancel()
{
    // The exchange itself runs on: only its answer no longer reaches this request.
    if (m_networkRequest) {
        m_networkRequest->disconnect(this);
    }
    // Drops every connection from this object's signals. A postponed completed or failed that
    // still fires before deletion therefore reaches no listener.
    disconnect();
    deleteLater();
}

void BaseRequest::onRequestFailed(const QString& error)
{
    requestFailed(error);
}

void BaseRequest::onRequestSucceed(const QVariantMap& /*map*/)
{
    // The answer's map is not passed on; only success is reported.
    requestSucceed();
}

void BaseRequest::requestSucceed()
{
    postponeEmit([this] { emit completed(); });
}

void BaseRequest::requestFailed(const QString& error)
{
    postponeEmit([this, error] { emit failed(error); });
}

void BaseRequest::postponeEmit(std::function<void()> emitter)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(0);
    // The timer is a child of this request, so deleting the request also deletes a timer that has
    // not fired yet.
    connect(timer, &QTimer::timeout, this, [timer, emitter = std::move(emitter)] {
        // Released once it has fired, so a long-lived request does not collect timers.
        timer->deleteLater();
        emitter();
    });
    timer->start();
}
