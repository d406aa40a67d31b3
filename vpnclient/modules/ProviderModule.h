/*
 * Exposes registration to QML as two read-only properties and one action. The outcome of
 * doRegister arrives as registrationSucceed or registrationFailed, while the properties change
 * only through providerChanged.
 */
#pragma once

#include "modules/BaseApplicationModule.h"

#include <QString>

// This installation's registration (provisioning) with the platform API.
class ProviderModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isRegistered READ getIsRegistered NOTIFY providerChanged)
    Q_PROPERTY(bool isEnabled READ getIsEnabled NOTIFY providerChanged)

public:
    ProviderModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getIsRegistered() const;
    bool getIsEnabled() const;

    Q_INVOKABLE void doRegister();

signals:
    // The stored registration changed.
    void providerChanged();
    void registrationSucceed();
    void registrationFailed(const QString& error);
};
