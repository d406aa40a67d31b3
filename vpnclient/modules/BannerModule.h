/*
 * Declares the banner module, whose three properties return constants, so bannerChanged is
 * declared but nothing here emits it.
 */
#pragma once

#include "modules/BaseApplicationModule.h"

#include <QString>

// The promotional banner's interface. This client shows no banner: every value is constant.
class BannerModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isBannerAvailable READ getIsBannerAvailable CONSTANT)
    Q_PROPERTY(bool isBannerVisible READ getIsBannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerImage READ getBannerImage NOTIFY bannerChanged)

public:
    BannerModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getIsBannerAvailable() const { return false; }
    bool getIsBannerVisible() const { return false; }
    QString getBannerImage() const { return QString(); }

    Q_INVOKABLE void bannerClicked();

    void onUserLoggedIn() override;
    void onUserLoggedOut() override;

public slots:
    // Kept as a slot so callers can connect to it, though it does nothing.
    void onRefreshBanner();

signals:
    void bannerChanged();
};
