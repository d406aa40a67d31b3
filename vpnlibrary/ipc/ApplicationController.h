#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class QLocalServer;

// The instance command channel: the running client listens on a local socket, and short-lived
// processes of the client (a second launch, the tray probe) send it one command each. Only
// processes of the client's own user are heard.
class ApplicationController : public QObject {
    Q_OBJECT

public:
    static const QString commandTypeKey;
    static const QString commandShowWindow;
    static const QString commandSystemTrayIconAvailable;
    static const QString commandSystemTrayIconUnavailable;

    // "/tmp/com.lumenharbor.lumenharbor" followed by the suffix.
    static QString socketName(const QString& nameSuffix);

    // Starts listening at once.
    ApplicationController(const QString& nameSuffix, QObject* parent);

    bool isListening() const;

    static bool fireShowWindow(const QString& nameSuffix);
    static bool fireSystemTrayIconAvailable(const QString& nameSuffix);
    static bool fireSystemTrayIconUnavailable(const QString& nameSuffix);
    // One exchange: connect, send, wait (at most one second) for the running instance to close the
    // connection. True when it did.
    static bool sendCommand(const QString& nameSuffix, const QVariantMap& message);

signals:
    void showWindowReceived();
    void systemTrayIconAvailableReceived();
    void systemTrayIconUnavailableReceived();

private slots:
    void acceptNewConnection();

private:
    void processCommand(const QVariantMap& message);

    QLocalServer* m_server;
};
