/*
 * Posts the e-mail address as "emailaddress" to the account API "/recover". A reply that carries
 * error messages is reported as a failure, and any other reply as passwordRecovered with its
 * "message" text.
 */
#include "requests/PasswordRecoveryRequest.h"

#include "core/ServiceUrls.h"
#include "requests/BaseErrorResponse.h"

PasswordRecoveryRequest::PasswordRecoveryRequest(
    NetworkManager* manager, SettingsManager* settings, const QString& email, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/recover")),
        QStringLiteral("PasswordRecovery"), parent)
    , m_email(email)
{
}

void PasswordRecoveryRequest::execute()
{
    post({ { QStringLiteral("emailaddress"), m_email } });
}

void PasswordRecoveryRequest::onRequestSucceed(const QVariantMap& map)
{
    // Error messages in the reply take precedence over its message text.
    if (const auto errors = BaseErrorResponse::messagesText(map)) {
        requestFailed(*errors);
        return;
    }
    // Postponed like every other outcome, so an owner may delete the request in its slot.
    const QString message = map.value(QStringLiteral("message")).toString();
    postponeEmit([this, message] { emit passwordRecovered(message); });
}
