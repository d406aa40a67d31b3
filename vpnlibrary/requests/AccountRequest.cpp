/*
 * Points the account validation of BaseAccountRequest at the account API's "/account" endpoint,
 * under the request name "Account".
 */
#include "requests/AccountRequest.h"

#include "core/ServiceUrls.h"

AccountRequest::AccountRequest(
    NetworkManager* manager, SettingsManager* settings, const AccountModel& account, QObject* parent)
    : BaseAccountRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/account")),
        QStringLiteral("Account"), account, parent)
{
}
