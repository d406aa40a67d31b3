/*
 * Keeps the registered modules as name-module pairs and calls one hook on each for every
 * application event. Startup runs onApplicationStarted forwards, then waits for a stored provider
 * record before tracking the account. The first provider record swaps the provider connection for
 * an account connection. Each account change calls the login or logout hooks only when the
 * logged-in state differs from the last one seen. When a client was given, its connected and
 * disconnected signals reach the modules forwards and backwards; finishing runs backwards and
 * drops all four connections.
 */
#include "ModulesList.h"

#include "ClientImpl.h"
#include "core/SettingsManager.h"
#include "modules/BaseApplicationModule.h"

ModulesList::ModulesList(SettingsManager* settingsManager, ClientImpl* client, QObject* parent)
    : QObject(parent)
    , m_settingsManager(settingsManager)
    , m_client(client)
{
}

void ModulesList::registerModule(const QByteArray& name, BaseApplicationModule* module)
{
    // Appended in call order, which is the Forward order.
    m_modules.emplace_back(name, module);
}

void ModulesList::enumModules(Direction direction, const Callback& callback) const
{
    if (direction == Direction::Forward) {
        for (auto it = m_modules.cbegin(); it != m_modules.cend(); ++it) {
            callback(it->first, it->second);
        }
    } else {
        for (auto it = m_modules.crbegin(); it != m_modules.crend(); ++it) {
            callback(it->first, it->second);
        }
    }
}

void ModulesList::forEachModule(Direction direction, void (BaseApplicationModule::*hook)()) const
{
    // The hook is a member function pointer of BaseApplicationModule, called on each module in
    // turn.
    enumModules(direction, [hook](const QByteArray&, BaseApplicationModule* module) { (module->*hook)(); });
}

void ModulesList::onApplicationStarted()
{
    m_providerConnection
        = connect(m_settingsManager, &SettingsManager::providerModelChanged, this, &ModulesList::onProviderChanged);
    forEachModule(Direction::Forward, &BaseApplicationModule::onApplicationStarted);
    // Checked right away, since the record may already be stored when startup runs.
    onProviderChanged();
    if (m_client) {
        m_connectedConnection = connect(m_client, &ClientImpl::vpnConnected, this, &ModulesList::onVPNConnected);
        m_disconnectedConnection
            = connect(m_client, &ClientImpl::vpnDisconnected, this, &ModulesList::onVPNDisconnected);
    }
}

void ModulesList::onApplicationFinished()
{
    forEachModule(Direction::Backward, &BaseApplicationModule::onApplicationFinished);
    disconnect(m_providerConnection);
    disconnect(m_accountConnection);
    disconnect(m_connectedConnection);
    disconnect(m_disconnectedConnection);
}

void ModulesList::onProviderChanged()
{
    if (!m_settingsManager->fetchProviderModel()) {
        return; // not provisioned yet: keep waiting for the record
    }
    disconnect(m_providerConnection);
    // The check keeps a second pass through here from adding a second account connection.
    if (!m_accountConnection) {
        m_accountConnection
            = connect(m_settingsManager, &SettingsManager::accountModelChanged, this, &ModulesList::onAccountChanged);
    }
    onAccountChanged();
}

void ModulesList::onAccountChanged()
{
    const bool loggedIn = m_settingsManager->fetchAccountModel().has_value();
    // m_lastLoginState starts empty, so the first check always calls one hook: onUserLoggedIn when
    // an account is stored, onUserLoggedOut otherwise.
    if (m_lastLoginState == loggedIn) {
        return;
    }
    m_lastLoginState = loggedIn;
    if (loggedIn) {
        forEachModule(Direction::Forward, &BaseApplicationModule::onUserLoggedIn);
    } else {
        forEachModule(Direction::Backward, &BaseApplicationModule::onUserLoggedOut);
    }
}

void ModulesList::onVPNConnected()
{
    forEachModule(Direction::Forward, &BaseApplicationModule::onVPNConnected);
}

void ModulesList::onVPNDisconnected()
{
    forEachModule(Direction::Backward, &BaseApplicationModule::onVPNDisconnected);
}
