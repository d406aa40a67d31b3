/*
 * Passes the account to BaseAccountRequest with the account API "/login" endpoint and the name
 * "Login".
 */
#include "requests/LoginRequest.h"

#include "core/ServiceUrls.h"

LoginRequest::LoginRequest(
    NetworkManager* manager, SettingsManager* settings, const AccountModel& account, QObject* parent)
    : BaseAccountRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/login")),
        QStringLiteral("Login"), account, parent)
{
}
