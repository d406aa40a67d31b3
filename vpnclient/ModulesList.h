#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class BaseApplicationModule;
class ClientImpl;
class SettingsManager;

// The application modules under their QML names, in registration order, and the application-wide
// events fanned out to them: what begins something runs forwards, what ends something backwards,
// so later modules (which may use earlier ones) start after them and stop before them. The user
// counts as logged in only once this installation is provisioned (a provider record is stored).
class ModulesList : public QObject {
    Q_OBJECT

public:
    enum class Direction { Forward, Backward };
    using Callback = std::function<void(const QByteArray& name, BaseApplicationModule* module)>;

    ModulesList(SettingsManager* settingsManager, ClientImpl* client, QObject* parent);

    // Modules stay owned by their parent; a module registered twice is called twice per event.
    void registerModule(const QByteArray& name, BaseApplicationModule* module);
    void enumModules(Direction direction, const Callback& callback) const;

    void onApplicationStarted();
    void onApplicationFinished();

private slots:
    void onProviderChanged();
    void onAccountChanged();
    void onVPNConnected();
    void onVPNDisconnected();

private:
    void forEachModule(Direction direction, void (BaseApplicationModule::*hook)()) const;

    std::vector<std::pair<QByteArray, BaseApplicationModule*>> m_modules;
    SettingsManager* m_settingsManager;
    ClientImpl* m_client;
    std::optional<bool> m_lastLoginState;
    QMetaObject::Connection m_providerConnection;
    QMetaObject::Connection m_accountConnection;
    QMetaObject::Connection m_connectedConnection;
    QMetaObject::Connection m_disconnectedConnection;
};
