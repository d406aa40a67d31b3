#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class NetworkManager;
class NetworkRequest;
class SettingsManager;

// Base of every web API request: posts the request's own parameters plus the common ones (the
// client's identity, and the node once this installation is provisioned) to a fixed endpoint, and
// hands the reply to the subclass. Reports completed() or failed(error), always on a later
// event-loop turn than the call or the reply that caused it. The creator owns the request.
class BaseRequest : public QObject {
    Q_OBJECT

public:
    using StringMap = QMap<QString, QString>;

    BaseRequest(
        NetworkManager* manager, SettingsManager* settings, const QUrl& url, const QString& name, QObject* parent);

    const QUrl& getUrl() const { return m_url; }
    const QString& getName() const { return m_name; }

    // A base URL and an API path joined by plain concatenation: "https://host/api" + "/login".
    static QUrl endpoint(const QUrl& base, const QString& path);
    // The caller's parameters plus those that every API call carries, which replace caller values
    // under the same keys.
    static StringMap withCommonParameters(const StringMap& params, SettingsManager* settings);

public slots:
    // Starts the request; meant to be called once.
    virtual void execute();
    // Drops the request: it reports nothing more, stores nothing more, and releases itself on a
    // later event-loop turn. Safe from inside one of its own signals, unlike deleting it there.
    void cancel();

signals:
    void completed();
    void failed(const QString& error);

protected slots:
    virtual void onRequestFailed(const QString& error);
    virtual void onRequestSucceed(const QVariantMap& map);

protected:
    virtual void post(const StringMap& params);

    // Emit completed() / failed(error) on a later event-loop turn.
    void requestSucceed();
    void requestFailed(const QString& error);
    // Runs the emitter on a later event-loop turn, unless this request is destroyed first.
    void postponeEmit(std::function<void()> emitter);

    NetworkManager* m_manager;
    SettingsManager* m_settings;
    const QUrl m_url;
    const QString m_name;

private:
    QPointer<NetworkRequest> m_networkRequest;
};
