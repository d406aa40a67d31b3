#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class OpenVPNConfigurationModel;

// What runs the tunnel behind the daemon's protocol end. The daemon hands it the client's
// commands; it reports progress through its signals, each carrying the uid of the configuration
// concerned, which the daemon passes on to the client as notifications.
class VPNEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~VPNEngine() override;

    // Sets up the tunnel; reports connecting, then connected (with information and statistics)
    // or an error.
    virtual void connectVPN(const OpenVPNConfigurationModel& configuration) = 0;
    // Takes the tunnel down; reports disconnecting, then disconnected. Also answers when idle, so
    // that a client that believes otherwise returns to idle.
    virtual void disconnectVPN() = 0;
    // processIDs: the daemon's own, then the client's; domains: the service's API hosts;
    // clientUser: the user the client runs as, as the kernel reported it.
    virtual void enableKillSwitch(const QList<quint64>& processIDs, const QStringList& domains, uid_t clientUser) = 0;
    virtual void disableKillSwitch() = 0;
    // Whether the local network stays reachable beside the tunnel; comes before each kill-switch
    // command.
    virtual void setLocalNetworkAccess(bool allowed) = 0;
    // The user signed out.
    virtual void logout() = 0;
    // The client went away; nobody hears notifications until the next one connects.
    virtual void clientGone() = 0;

signals:
    void connecting(const QString& uid);
    void connected(const QString& uid);
    void disconnecting(const QString& uid);
    void disconnected(const QString& uid);
    // A tunnel that was up is being set up again (the network changed, the machine resumed, the
    // server stopped answering); `restored` follows once it is back, `disconnected` if it ends.
    void restoring(const QString& uid);
    void restored(const QString& uid);
    void message(const QString& uid, const QString& text);
    void error(const QString& uid, const QString& text, bool isAuthError);
    void statistics(const QString& uid, quint64 recvDelta, quint64 sentDelta);
    void information(const QString& uid, const QString& serverAddress);
};
