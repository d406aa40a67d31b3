/*
 * Reports whether this installation has a stored provider record and whether that record is
 * enabled, and starts provisioning on request. Both properties read the settings manager on each
 * access and follow providerModelChanged. doRegister reports only the request's outcome.
 */
#include "modules/ProviderModule.h"

#include "core/SettingsManager.h"
#include "requests/ProvisionRequest.h"

ProviderModule::ProviderModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::providerModelChanged, this, &ProviderModule::providerChanged);
}

bool ProviderModule::getIsRegistered() const
{
    // Any stored record counts as registered, whether it is enabled or not.
    return m_settingsManager->fetchProviderModel().has_value();
}

bool ProviderModule::getIsEnabled() const
{
    const std::optional<ProviderModel> provider = m_settingsManager->fetchProviderModel();
    // A missing record reads as not enabled.
    return provider && provider->isEnabled();
}

void ProviderModule::doRegister()
{
    // Each call starts a separate request; overlapping calls are not merged.
    auto* request = new ProvisionRequest(m_networkManager, m_settingsManager, this);
    connect(request, &BaseRequest::completed, this, &ProviderModule::registrationSucceed);
    connect(request, &BaseRequest::failed, this, &ProviderModule::registrationFailed);
    // The request deletes itself after either outcome.
    connect(request, &BaseRequest::completed, request, &QObject::deleteLater);
    connect(request, &BaseRequest::failed, request, &QObject::deleteLater);
    request->execute();
}
