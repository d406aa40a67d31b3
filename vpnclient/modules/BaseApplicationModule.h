#pragma once

#include <QObject>

class NetworkManager;
class QTimer;
class SettingsManager;

// Base of the objects that the QML interface binds to. The module registry calls the hooks; each
// does nothing unless a module overrides it.
class BaseApplicationModule : public QObject {
    Q_OBJECT

public:
    BaseApplicationModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    virtual void onApplicationStarted();
    virtual void onApplicationFinished();
    virtual void onUserLoggedIn();
    virtual void onUserLoggedOut();
    virtual void onVPNConnected();
    virtual void onVPNDisconnected();

protected:
    // Stops the timer and releases it on a later event-loop turn, then forgets it: a hook may run
    // from inside a signal of the object that goes away.
    static void dropTimer(QTimer*& timer);

    NetworkManager* m_networkManager;
    SettingsManager* m_settingsManager;
};
