/*
 * Posts a server rating to the platform API "/review": the configuration, the IP address and the
 * rating as decimal text, plus "message" only when one was given.
 */
#include "requests/VPNRatingRequest.h"

#include "core/ServiceUrls.h"

VPNRatingRequest::VPNRatingRequest(NetworkManager* manager, SettingsManager* settings, const QString& configuration,
    const QString& address, int rating, const QString& message, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::platformApi(), QStringLiteral("/review")),
        QStringLiteral("VPNRating"), parent)
    , m_configuration(configuration)
    , m_address(address)
    , m_rating(rating)
    , m_message(message)
{
}

void VPNRatingRequest::execute()
{
    StringMap params { { QStringLiteral("configuration"), m_configuration }, { QStringLiteral("ipaddress"), m_address },
        { QStringLiteral("rating"), QString::number(m_rating) } };
    // An empty message is left out of the body rather than sent blank.
    if (!m_message.isEmpty()) {
        params.insert(QStringLiteral("message"), m_message);
    }
    post(params);
}
