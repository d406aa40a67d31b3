/*
 * Opens only http and https pages that have a host; other URLs are refused and their scheme is
 * logged.
 */
#include "modules/BrowserLauncher.h"

#include "core/LoggerManager.h"
#include "core/ServiceUrls.h"
#include "network/BaseRequest.h"

#include <QDesktopServices>

bool BrowserLauncher::isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

bool BrowserLauncher::open(const QUrl& url)
{
    if (!isWebPage(url)) {
        if (!url.isEmpty()) {
            // Only the scheme: the rest may carry personal data.
            LoggerManager::instance()->logMessage(QStringLiteral("CLIENT"),
                QStringLiteral("Refused to open a link with the scheme \"%1\"").arg(url.scheme()));
        }
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool BrowserLauncher::open(const QString& url)
{
    // StrictMode makes a malformed string an invalid URL, which isWebPage then refuses.
    return open(QUrl(url, QUrl::StrictMode));
}

QUrl BrowserLauncher::websitePage(const QString& path)
{
    // Joins the web site's base address and the path through BaseRequest::endpoint.
    return BaseRequest::endpoint(ServiceUrls::website(), path);
}
