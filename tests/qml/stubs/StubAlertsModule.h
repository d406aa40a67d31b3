/*
 * Records the answers to review, rating and upgrade prompts; a test emits the show and force
 * signals to raise a prompt and checks which answer the QML sent back.
 */
#pragma once

#include "StubModule.h"

// ModuleAlerts: review, rating and upgrade prompts and their answers.
class StubAlertsModule : public StubModule {
    Q_OBJECT

public:
    using StubModule::StubModule;

    Q_INVOKABLE void doReviewNow() { record(QStringLiteral("doReviewNow")); }
    Q_INVOKABLE void doReviewLater() { record(QStringLiteral("doReviewLater")); }
    Q_INVOKABLE void doReviewNever() { record(QStringLiteral("doReviewNever")); }
    // Records the verdict first, then the message, so argumentsOf gives a list such as [false,
    // "slow"].
    Q_INVOKABLE void doVPNRatingResult(bool isGood, const QString& message)
    {
        record(QStringLiteral("doVPNRatingResult"), { isGood, message });
    }
    Q_INVOKABLE void doAutomaticUpgrade() { record(QStringLiteral("doAutomaticUpgrade")); }
    // The URL is recorded so a test can check that the one from manualUpdateAvailable was passed
    // back.
    Q_INVOKABLE void doManualUpgrade(const QString& url) { record(QStringLiteral("doManualUpgrade"), { url }); }
    Q_INVOKABLE void doQuitApplication() { record(QStringLiteral("doQuitApplication")); }

signals:
    void showReviewAlert();
    void showVPNRatingAlert();
    void showVPNRatingSentAlert();
    void automaticUpdateAvailable();
    void manualUpdateAvailable(const QString& url);
    void forceAutomaticUpgrade();
    void forceManualUpgrade(const QString& url);
};
