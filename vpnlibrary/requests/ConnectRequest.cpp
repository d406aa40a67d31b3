/*
 * Sends the account's credentials and the configuration uid to "/connect". The reply is reduced to
 * one of three results: allowed, refused with a dialog to show, or failed.
 */
#include "requests/ConnectRequest.h"

#include "core/ServiceUrls.h"
#include "requests/BaseAccountRequest.h"
#include "requests/ConnectResponseError.h"

ConnectRequest::ConnectRequest(NetworkManager* manager, SettingsManager* settings, const AccountModel& account,
    const ConfigurationModel& configuration, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/connect")),
        QStringLiteral("Connect"), parent)
    , m_account(account)
    , m_configuration(configuration)
{
}

void ConnectRequest::execute()
{
    const auto* online = std::get_if<AccountOnlineModel>(&m_account.getAccount());
    // Accounts that are not online are allowed without contacting the service.
    if (!online) {
        requestSucceed();
        return;
    }
    StringMap params = BaseAccountRequest::credentialParameters(online->getAccount());
    params.insert(QStringLiteral("configuration"), m_configuration.getUid());
    post(params);
}

void ConnectRequest::onRequestSucceed(const QVariantMap& map)
{
    const auto errors = map.constFind(QStringLiteral("errors"));
    // Only a missing "errors" key or an empty list means allowed. An "errors" value of any other
    // type, such as a string, yields no usable entry below and ends in failure.
    if (errors == map.cend() || (errors.value().type() == QVariant::List && errors.value().toList().isEmpty())) {
        requestSucceed();
        return;
    }
    const auto error = ConnectResponseError::firstUsable(map);
    if (!error) {
        requestFailed(tr("Cannot parse server response"));
        return;
    }
    const QString title = error->getTitle();
    const QString message = error->getMessage();
    const QStringList titles = error->actionTitles();
    const QStringList actions = error->actionNames();
    // The values are copied into the lambda because the signal is emitted on a later event-loop
    // turn.
    postponeEmit([this, title, message, titles, actions] { emit completedWithError(title, message, titles, actions); });
}
