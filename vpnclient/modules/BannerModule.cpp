/*
 * The four methods have empty bodies: clicks, logins, logouts and refreshes change nothing.
 */
#include "modules/BannerModule.h"

BannerModule::BannerModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
}

void BannerModule::bannerClicked()
{
}

void BannerModule::onUserLoggedIn()
{
}

void BannerModule::onUserLoggedOut()
{
}

void BannerModule::onRefreshBanner()
{
}
