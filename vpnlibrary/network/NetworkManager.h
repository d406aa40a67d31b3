#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

class NetworkOperation;
class QNetworkAccessManager;

// The one place where the client speaks HTTP: turns a URL, extra headers and form parameters into
// one HTTPS exchange over a single access manager, or into a mock answer while NetworkManagerQA is
// enabled. Knows nothing of JSON or of the API's paths.
class NetworkManager : public QObject {
    Q_OBJECT

public:
    using StringMap = QMap<QString, QString>;

    // Cheap: the access manager and the trust anchors are set up at the first request, or earlier
    // with setUpTransport().
    explicit NetworkManager(QObject* parent = nullptr);

    // Sets up now what the first request would: the access manager (Qt loads its network plugins
    // then) and, once per process, the extra trust anchors. The application calls it once its
    // window shows, so that neither delays the first screen nor the first request.
    void setUpTransport();

    // The caller owns the returned operation and must connect to it before returning to the event
    // loop. With the test double enabled, a request that no mock answers throws std::runtime_error.
    NetworkOperation* post(const QUrl& url, const StringMap& headers, const StringMap& params);
    NetworkOperation* get(const QUrl& url, const StringMap& headers, const StringMap& params);

    // "Lumenharbor/2.21.0 (linux)".
    static QString userAgent();

    // What a real exchange sends: the request (URL with the form query for GET, headers, TLS
    // configuration) and the body (the form for POST, empty for GET).
    struct Prepared {
        QNetworkRequest request;
        QByteArray body;
    };
    static Prepared prepare(bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params);

private:
    NetworkOperation* operation(bool isPost, const QUrl& url, const StringMap& headers, const StringMap& params);

    QNetworkAccessManager* accessManager();

    QNetworkAccessManager* m_manager = nullptr;
};
