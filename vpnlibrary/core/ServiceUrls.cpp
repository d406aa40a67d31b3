/*
 * Resolves each service base URL from its environment variable, falling back to the address
 * compiled into BuildConfig.
 */
#include "core/ServiceUrls.h"

#include "BuildConfig.h"

#include <QtGlobal>

QUrl ServiceUrls::accountApi()
{
    return fromEnvironment("LUMENHARBOR_ACCOUNT_API", BuildConfig::accountApiUrl);
}

QUrl ServiceUrls::platformApi()
{
    return fromEnvironment("LUMENHARBOR_PLATFORM_API", BuildConfig::platformApiUrl);
}

QUrl ServiceUrls::website()
{
    return fromEnvironment("LUMENHARBOR_WEBSITE", BuildConfig::websiteUrl);
}

QUrl ServiceUrls::fromEnvironment(const char* variable, const char* fallback)
{
    const QByteArray value = qgetenv(variable).trimmed();
    // Example: a value that is only a path such as "/api" parses but has no scheme or host, so the
    // fallback is returned; surrounding spaces are trimmed first.
    const QUrl url(QString::fromUtf8(value), QUrl::StrictMode);
    // A malformed override falls back to the built-in address rather than leaving requests nowhere.
    if (!value.isEmpty() && url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        return url;
    }
    return QUrl(QString::fromUtf8(fallback));
}
