/*
 * Stands in for the banner: a test sets availability, visibility and image, emitting bannerChanged
 * after the last two, and checks clicks and refresh requests.
 */
#pragma once

#include "StubModule.h"

// ModuleBanner: the promotional banner.
class StubBannerModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isBannerAvailable MEMBER isBannerAvailable)
    Q_PROPERTY(bool isBannerVisible MEMBER isBannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerImage MEMBER bannerImage NOTIFY bannerChanged)

public:
    using StubModule::StubModule;

    Q_INVOKABLE void bannerClicked() { record(QStringLiteral("bannerClicked")); }
    Q_INVOKABLE void onRefreshBanner() { record(QStringLiteral("onRefreshBanner")); }

    // isBannerAvailable has no notify signal, so it must be set before it is read.
    bool isBannerAvailable = false;
    bool isBannerVisible = false;
    QString bannerImage;

signals:
    void bannerChanged();
};
