/*
 * Provisions only once: execute skips the network when a provider is already stored. Otherwise it
 * posts an empty body and stores the provider built from "node" and "status".
 */
#include "requests/ProvisionRequest.h"

#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "requests/ProviderStatusResponse.h"

ProvisionRequest::ProvisionRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::platformApi(), QStringLiteral("/provision")),
        QStringLiteral("Provision"), parent)
{
}

void ProvisionRequest::execute()
{
    if (m_settings->fetchProviderModel()) {
        requestSucceed();
        return;
    }
    post({});
}

void ProvisionRequest::onRequestSucceed(const QVariantMap& map)
{
    const auto provider = ProviderModel::create(
        map.value(QStringLiteral("node")).toString(), ProviderStatusResponse::parse(map).value_or(QString()));
    if (!provider) {
        requestFailed(tr("Cannot parse server response"));
        return;
    }
    m_settings->storeProviderModel(provider);
    requestSucceed();
}
