/*
 * Keeps the shared network manager and settings store for subclasses; each hook's default body is
 * empty.
 */
#include "modules/BaseApplicationModule.h"

#include <QTimer>

BaseApplicationModule::BaseApplicationModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : QObject(parent)
    , m_networkManager(networkManager)
    , m_settingsManager(settingsManager)
{
}

void BaseApplicationModule::onApplicationStarted()
{
}

void BaseApplicationModule::onApplicationFinished()
{
}

void BaseApplicationModule::onUserLoggedIn()
{
}

void BaseApplicationModule::onUserLoggedOut()
{
}

void BaseApplicationModule::onVPNConnected()
{
}

void BaseApplicationModule::onVPNDisconnected()
{
}

void BaseApplicationModule::dropTimer(QTimer*& timer)
{
    if (timer) {
        timer->stop();
        // Stopped first so no timeout fires before deletion. The reference is reset so the
        // caller's member is null and the next creation makes a fresh timer.
        timer->deleteLater();
        timer = nullptr;
    }
}
