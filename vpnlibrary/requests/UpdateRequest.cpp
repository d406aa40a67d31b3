/*
 * Handles the "/update" reply in a fixed order. Any error fails the request before anything is
 * stored. Otherwise the stored provider's status is refreshed, at most one upgrade signal is
 * emitted, and the configuration list is stored when the reply has one. Success is reported last.
 */
#include "requests/UpdateRequest.h"

#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "requests/BaseErrorResponse.h"
#include "requests/ConfigurationsListResponse.h"
#include "requests/ProviderStatusResponse.h"
#include "requests/UpgradeFlagResponse.h"

UpdateRequest::UpdateRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::platformApi(), QStringLiteral("/update")),
        QStringLiteral("Update"), parent)
{
}

void UpdateRequest::onRequestSucceed(const QVariantMap& map)
{
    const auto errors = BaseErrorResponse::parse(map);
    if (!errors.empty()) {
        requestFailed(BaseErrorResponse::joinMessages(errors));
        return;
    }

    if (const auto status = ProviderStatusResponse::parse(map)) {
        // A status that arrives before provisioning is ignored, since there is no stored node
        // identifier to pair it with.
        if (const auto provider = m_settings->fetchProviderModel()) {
            // A status the record does not accept (an empty one) leaves the registration as it is.
            if (const auto updated = ProviderModel::create(provider->getNodeID(), *status)) {
                m_settings->storeProviderModel(updated);
            }
        }
    }

    if (const auto upgrade = UpgradeFlagResponse::parse(map)) {
        const QString url = upgrade->getUrl().value_or(QString());
        if (upgrade->isForced()) {
            // Exactly one of the four signals fires, chosen by forced and automatic; a manual
            // upgrade without an address sends an empty text.
            upgrade->isAutomatic() ? emit forceAutomaticUpgrade() : emit forceManualUpgrade(url);
        } else {
            upgrade->isAutomatic() ? emit automaticUpdateAvailable() : emit manualUpdateAvailable(url);
        }
    }

    // Without a parsable configuration list, the stored one is left untouched.
    if (const auto configurations = ConfigurationsListResponse::parse(map)) {
        m_settings->storeConfigurationListModel(configurations);
    }
    requestSucceed();
}
