/*
 * Runs one named GET or POST through the network manager and turns the reply into a JSON object
 * map. The constructor starts a single-shot timer at zero delay, so the first attempt begins from
 * the event loop and not inside the constructor. Each attempt goes through execute, which builds a
 * fresh operation and connects its success and failure signals to the two handlers. The failure
 * handler restarts the same timer to schedule a retry, and the success handler ends the request
 * with completed or failed.
 */
#include "network/NetworkRequest.h"

#include "core/LoggerManager.h"
#include "network/NetworkOperation.h"

#include <QJsonDocument>
#include <QJsonObject>

NetworkRequest* NetworkRequest::post(NetworkManager* manager, const QString& name, const QUrl& url,
    const StringMap& headers, const StringMap& params, QObject* parent)
{
    return new NetworkRequest(manager, name, true, url, headers, params, parent);
}

NetworkRequest* NetworkRequest::get(NetworkManager* manager, const QString& name, const QUrl& url,
    const StringMap& headers, const StringMap& params, QObject* parent)
{
    return new NetworkRequest(manager, name, false, url, headers, params, parent);
}

NetworkRequest::NetworkRequest(NetworkManager* manager, const QString& name, bool isPost, const QUrl& url,
    const StringMap& headers, const StringMap& params, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_name(name)
    , m_isPost(isPost)
    , m_url(url)
    , m_params(params)
    , m_headers(headers)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NetworkRequest::execute);
    m_timer.start(0);
}

NetworkRequest::~NetworkRequest()
{
    NetworkOperation::release(m_operation, this);
}

void NetworkRequest::execute()
{
    // m_retryNo counts attempts, starting at 1 for the first, and sets both the retry limit and
    // the growing delay.
    ++m_retryNo;
    if (m_retryNo == 1) {
        log(QStringLiteral("Request '%1' started").arg(m_name));
    } else {
        log(QStringLiteral("Request '%1' restarted (retry no %2)").arg(m_name, QString::number(m_retryNo)));
    }
    // The previous attempt's operation is released before the new one replaces it in m_operation.
    NetworkOperation::release(m_operation, this);
    m_operation = m_isPost ? m_manager->post(m_url, m_headers, m_params) : m_manager->get(m_url, m_headers, m_params);
    connect(m_operation, &NetworkOperation::operationSucceed, this, &NetworkRequest::requestSucceed);
    connect(m_operation, &NetworkOperation::operationFailed, this, &NetworkRequest::requestFailed);
}

void NetworkRequest::requestSucceed(int /*httpStatus*/, const QByteArray& data)
{
    NetworkOperation::release(m_operation, this);
    // A reply that is not a JSON object fails at once without a retry, because only the failure
    // handler below schedules retries.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isNull() || !document.isObject()) {
        emit failed(tr("Cannot parse server response"));
        return;
    }
    log(QStringLiteral("Request '%1' succeed").arg(m_name));
    emit completed(document.object().toVariantMap());
}

void NetworkRequest::requestFailed(int httpStatus, const QString& error, bool cancelled)
{
    NetworkOperation::release(m_operation, this);
    const bool serverError = httpStatus == 500 || httpStatus == 502 || httpStatus == 503 || httpStatus == 504;
    // Example with maxRetries 3: a 503 on attempt 1 or 2 is retried, but on attempt 3 m_retryNo
    // equals 3 and failed is emitted. Other statuses, such as 404, fail at once unless cancelled
    // is set.
    const bool retry = m_retryNo < maxRetries && (serverError || cancelled);
    log(QStringLiteral("Request '%1' failed: %2 (HTTP status: %3)").arg(m_name, error, QString::number(httpStatus)));
    if (retry) {
        // The delay grows linearly, 1000 ms after attempt 1 and 2000 ms after attempt 2, and the
        // log shows it in whole seconds.
        const int delay = retryDelay * m_retryNo;
        log(QStringLiteral("Restart request '%1' in %2 seconds").arg(m_name, QString::number(delay / 1000)));
        m_timer.start(delay);
        return;
    }
    emit failed(error);
}

void NetworkRequest::log(const QString& message) const
{
    if (auto* logger = LoggerManager::instance()) {
        logger->logDebug(QStringLiteral("NETWORK"), message);
    }
}
