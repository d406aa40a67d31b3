/*
 * Passes the account to BaseAccountRequest with the account API "/register" endpoint and the name
 * "Registration"; everything else comes from that base class.
 */
#include "requests/RegistrationRequest.h"

#include "core/ServiceUrls.h"

RegistrationRequest::RegistrationRequest(
    NetworkManager* manager, SettingsManager* settings, const AccountModel& account, QObject* parent)
    : BaseAccountRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/register")),
        QStringLiteral("Registration"), account, parent)
{
}
