#pragma once

#include "models/AccountModel.h"
#include "models/ConfigurationModel.h"

#include <QObject>
#include <QString>

// One layer of the VPN connection chain. Every layer offers the same operations; the innermost one
// talks to the daemon, every other one wraps an inner layer and adds one concern. Whatever a layer
// reports leaves the chain at the outermost layer.
class BaseVPNLayer : public QObject {
    Q_OBJECT

public:
    enum Status {
        Unknown = -1, // the daemon is not available
        Idle = 0,
        Connecting = 1,
        Connected = 2,
        Disconnecting = 3,
        Cancelling = 4,
        // A tunnel that was up is being set up again by the daemon (the network changed, the
        // machine resumed); the connection it belongs to goes on.
        Reconnecting = 5,
    };
    Q_ENUM(Status)

    explicit BaseVPNLayer(QObject* parent);

    virtual QString getUid() const = 0;
    virtual QString getName() const = 0;
    virtual Status getStatus() const = 0;

public slots:
    virtual void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) = 0;
    virtual void disconnectFromVPN() = 0;
    virtual void removeVPN() = 0;

signals:
    void statusChanged(BaseVPNLayer::Status status);
    // A state the connection reached, for the events list.
    void applicationState(QString state);
    void applicationError(QString error);
    // Progress reported by the VPN engine or a layer.
    void vpnMessage(QString message);
    void vpnError(QString error, bool isAuth);
    // Bytes received and sent since the previous report.
    void vpnStatistics(qulonglong recvDelta, qulonglong sentDelta);
    // Asks the owner of the chain to take the connection down.
    void abortConnection();
};
