#pragma once

#include <QUrl>

// Hands web pages to the desktop's browser. Many of the URLs come from the service (notification
// buttons, platform links, upgrade pages, connection refusals), so only http and https pass: a
// file or a custom scheme could make the desktop open a local file or start a program.
class BrowserLauncher {
public:
    // A valid URL with the scheme http or https and a host.
    static bool isWebPage(const QUrl& url);
    // Opens a web page; anything else is logged and ignored. True when it went to the desktop.
    static bool open(const QUrl& url);
    static bool open(const QString& url);
    // A page of the product web site, e.g. "/support".
    static QUrl websitePage(const QString& path);
};
