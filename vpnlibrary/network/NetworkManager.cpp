#include "network/NetworkManager.h"

#include "models/ProviderModel.h"
#include "network/ExtraCaCertificates.h"
#include "network/NetworkManagerQA.h"
#include "network/NetworkOperation.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <memory>
#include <mutex>

namespace {

const QString formContentType = QStringLiteral("application/x-www-form-urlencoded");

// Items are added already percent-encoded: QUrlQuery leaves '+' alone, which form decoders read as a
// space, and takes "%41" for an encoded 'A', so a password such as "a+b%41" would arrive changed.
QUrlQuery formQuery(const NetworkManager::StringMap& params)
{
    QUrlQuery query;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(it.key())),
            QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
    }
    return query;
}

} // namespace

NetworkManager::NetworkManager(QObject* parent)
    : QObject(parent)
{
}

void NetworkManager::setUpTransport()
{
    accessManager();
}

QNetworkAccessManager* NetworkManager::accessManager()
{
    if (!m_manager) {
        // Extra trust anchors for development and tests are read once per process, before the first
        // request copies the default TLS configuration.
        static std::once_flag caCertificatesLoaded;
        std::call_once(caCertificatesLoaded, [] { ExtraCaCertificates::addFromEnvironment(); });
        m_manager = new QNetworkAccessManager(this);
    }
    return m_manager;
}

NetworkOperation* NetworkManager::post(const QUrl& url, const StringMap& headers, const StringMap& params)
{
    return operation(true, url, headers, params);
}

NetworkOperation* NetworkManager::get(const QUrl& url, const StringMap& headers, const StringMap& params)
{
    return operation(false, url, headers, params);
}

QString NetworkManager::userAgent()
{
    return QStringLiteral("%1/%2 (%3)")
        .arg(QStringLiteral("Lumenharbor"), ProviderModel::version, ProviderModel::platform);
}

NetworkManager::Prepared NetworkManager::prepare(
    bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params)
{
    const QUrlQuery query = formQuery(params);
    QUrl target(url);
    // A URL may carry its own query (an icon's "?v=3"): only parameters replace it.
    if (!isPost && !params.isEmpty()) {
        target.setQuery(query.query(), QUrl::TolerantMode);
    }

    Prepared prepared { QNetworkRequest(target), QByteArray() };
    QNetworkRequest& request = prepared.request;
    // Verification stays as the platform configures it; extra CAs only ever add trust.
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, formContentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    if (isPost) {
        prepared.body = query.query(QUrl::FullyEncoded).toUtf8();
    }
    return prepared;
}

NetworkOperation* NetworkManager::operation(
    bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params)
{
    if (NetworkManagerQA::enabled) {
        const auto answer = NetworkManagerQA::answer(isPost, url, headers, params);
        if (!answer) {
            NetworkManagerQA::failUnregistered(isPost, url, headers, params);
        }
        return new NetworkOperation(answer->status, answer->data, nullptr);
    }

    QNetworkAccessManager* manager = accessManager();
    Prepared prepared = prepare(isPost, url, headers, params);
    auto request = std::make_unique<QNetworkRequest>(prepared.request);
    QNetworkReply* reply = isPost ? manager->post(*request, prepared.body) : manager->get(*request);
    // The operation owns the request; the caller owns the operation.
    return new NetworkOperation(request.release(), reply, nullptr);
}
