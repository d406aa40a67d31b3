#pragma once

#include "network/NetworkManager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

class NetworkOperation;

// One named API call with retries: server errors (500, 502, 503, 504) and reply time-outs are
// retried after 1 s and 2 s, at most three attempts in all; the reply must be a JSON object.
// Reports completed(map) or failed(error) once. The first attempt runs on the next event-loop turn.
class NetworkRequest : public QObject {
    Q_OBJECT

public:
    using StringMap = NetworkManager::StringMap;

    static NetworkRequest* post(NetworkManager* manager, const QString& name, const QUrl& url, const StringMap& headers,
        const StringMap& params, QObject* parent);
    static NetworkRequest* get(NetworkManager* manager, const QString& name, const QUrl& url, const StringMap& headers,
        const StringMap& params, QObject* parent);

    NetworkRequest(NetworkManager* manager, const QString& name, bool isPost, const QUrl& url, const StringMap& headers,
        const StringMap& params, QObject* parent);
    ~NetworkRequest() override;

    static constexpr int maxRetries = 3;
    static constexpr int retryDelay = 1000;

    int attempts() const { return m_retryNo; }
    // The pending first attempt or retry; inactive while an attempt runs and after the end.
    const QTimer& retryTimer() const { return m_timer; }

signals:
    void completed(const QVariantMap& map);
    void failed(const QString& error);

private slots:
    void execute();
    void requestSucceed(int httpStatus, const QByteArray& data);
    void requestFailed(int httpStatus, const QString& error, bool cancelled);

private:
    void log(const QString& message) const;

    NetworkManager* m_manager;
    QPointer<NetworkOperation> m_operation;
    const QString m_name;
    const bool m_isPost;
    const QUrl m_url;
    const StringMap m_params;
    const StringMap m_headers;
    QTimer m_timer;
    int m_retryNo = 0;
};
