#pragma once

#include <QObject>

class DaemonEndpoint;
class VPNEngine;

// Joins the protocol end and the engine: commands go to the engine, its reports go back to the
// client as notifications.
class DaemonService : public QObject {
    Q_OBJECT

public:
    DaemonService(DaemonEndpoint* endpoint, VPNEngine* engine, QObject* parent = nullptr);

private:
    void onConnectReceived(const QString& uid, const QString& name, const QString& configuration,
        const QString& username, const QString& password);

    DaemonEndpoint* m_endpoint;
    VPNEngine* m_engine;
};
