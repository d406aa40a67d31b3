#pragma once

#include "models/TimePoint.h"
#include "modules/BaseApplicationModule.h"

#include <QString>

class ClientImpl;
class ConfigurationsModule;
class ReviewRequest;

// When the interface interrupts the user: the prompt to review the application, the prompt to
// rate the last connection and the upgrade prompts; and carrying out the answers.
class AlertsModule : public BaseApplicationModule {
    Q_OBJECT

public:
    // Connections of this length or shorter are not rated.
    static constexpr qint64 ratingMinimumDuration = 1800;
    // A configuration is asked about at most once in this time.
    static constexpr qint64 ratingRepeatInterval = 30 * 24 * 3600;
    static constexpr int quitDelay = 250;

    AlertsModule(NetworkManager* networkManager, SettingsManager* settingsManager, ClientImpl* client,
        ConfigurationsModule* configurations, QObject* parent);

    Q_INVOKABLE void doReviewNow();
    Q_INVOKABLE void doReviewLater();
    Q_INVOKABLE void doReviewNever();
    Q_INVOKABLE void doVPNRatingResult(bool isGood, const QString& message);
    Q_INVOKABLE void doAutomaticUpgrade();
    Q_INVOKABLE void doManualUpgrade(const QString& url);
    Q_INVOKABLE void doQuitApplication();

    void onVPNConnected() override;
    void onVPNDisconnected() override;

    // The rating check as the disconnect runs it, at the given moment.
    void checkForVPNRating(TimePoint now);
    // The program the automatic upgrade starts: "uninstall" beside the application's directory.
    static QString updaterProgram();

signals:
    void showReviewAlert();
    void showVPNRatingAlert();
    void showVPNRatingSentAlert();
    void automaticUpdateAvailable();
    void manualUpdateAvailable(const QString& url);
    void forceAutomaticUpgrade();
    void forceManualUpgrade(const QString& url);

private:
    void disconnectIfActive();
    void quitSoon();

    ClientImpl* m_client;
    ReviewRequest* m_review;
    TimePoint m_connectedSince {};
    QString m_configurationID;
    QString m_serverIP;
};
