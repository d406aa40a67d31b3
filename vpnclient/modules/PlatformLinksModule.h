#pragma once

#include "modules/BaseApplicationModule.h"

#include <QVariant>

// The bar of links to the service's clients for other platforms.
class PlatformLinksModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool showPlatformLinks READ getShowPlatformLinks NOTIFY platformLinksChanged)
    Q_PROPERTY(QVariant platformLinks READ getPlatformLinks NOTIFY platformLinksChanged)

public:
    PlatformLinksModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getShowPlatformLinks() const;
    // One map per link: "name", "click_url" and, with a downloaded icon, "icon_file" as a URL.
    QVariant getPlatformLinks() const;

    void onUserLoggedIn() override;

signals:
    void platformLinksChanged();
};
