/*
 * Plays the connection side for QML tests: connectToVPN and disconnectFromVPN only record, and a
 * test moves the state by writing the properties and emitting the progress signals, such as
 * vpnConnecting and then vpnConnected with a configuration string.
 */
#pragma once

#include "StubModule.h"

// ModuleVPN: connection state, connect and disconnect.
class StubVPNModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isVPNAvailable MEMBER isVPNAvailable NOTIFY isVPNAvailableChanged)
    Q_PROPERTY(bool isVPNConnected MEMBER isVPNConnected NOTIFY isVPNConnectedChanged)
    Q_PROPERTY(bool isConnectedTimeEnabled MEMBER isConnectedTimeEnabled)
    Q_PROPERTY(QString connectedTime MEMBER connectedTime NOTIFY connectedTimeChanged)
    Q_PROPERTY(bool isConnectedAddressEnabled MEMBER isConnectedAddressEnabled)
    Q_PROPERTY(QString connectedAddress MEMBER connectedAddress NOTIFY connectedAddressChanged)
    Q_PROPERTY(QString daemonRefusal MEMBER daemonRefusal NOTIFY daemonRefusalChanged)

public:
    using StubModule::StubModule;

    Q_INVOKABLE void connectToVPN() { record(QStringLiteral("connectToVPN")); }
    Q_INVOKABLE void disconnectFromVPN() { record(QStringLiteral("disconnectFromVPN")); }

    // Defaults describe an unavailable, disconnected tunnel with time and address display off and
    // an empty refusal text.
    bool isVPNAvailable = false;
    bool isVPNConnected = false;
    // isConnectedTimeEnabled and isConnectedAddressEnabled have no notify signal, unlike the texts
    // beside them, so a test sets them before load.
    bool isConnectedTimeEnabled = false;
    QString connectedTime;
    bool isConnectedAddressEnabled = false;
    QString connectedAddress;
    QString daemonRefusal;

signals:
    void isVPNAvailableChanged();
    void isVPNConnectedChanged();
    void vpnConnecting(const QString& configuration);
    void vpnConnected(const QString& configuration);
    void vpnReconnecting(const QString& configuration);
    void vpnDisconnecting(const QString& configuration);
    void vpnDisconnected();
    void vpnNotification(bool important, const QString& notification);
    void vpnError(const QString& notification);
    // Carries a title and a message plus two lists, titles and actions, for a custom error a test
    // raises.
    void vpnCustomError(
        const QString& title, const QString& message, const QStringList& titles, const QStringList& actions);
    void connectedTimeChanged();
    void connectedAddressChanged();
    void daemonRefusalChanged();
    void forceLogout();
};
