#pragma once

#include "modules/BaseApplicationModule.h"

#include <QString>

// The plan's time and data allowances, as "used / limit" texts.
class VPNStatisticsModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isTimeLimitEnabled READ getIsTimeLimitEnabled NOTIFY timeLimitChanged)
    Q_PROPERTY(QString timeLimit READ getTimeLimit NOTIFY timeLimitChanged)
    Q_PROPERTY(bool isDataLimitEnabled READ getIsDataLimitEnabled NOTIFY dataLimitChanged)
    Q_PROPERTY(QString dataLimit READ getDataLimit NOTIFY dataLimitChanged)

public:
    VPNStatisticsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getIsTimeLimitEnabled() const;
    QString getTimeLimit() const;
    bool getIsDataLimitEnabled() const;
    QString getDataLimit() const;

    // Whole hours and minutes; seconds below a minute are dropped.
    static QString formatTime(quint64 seconds);
    // Bytes in B, kB, MB, GB or TB (powers of 1024) with two decimals.
    static QString formatData(quint64 bytes);

signals:
    void timeLimitChanged();
    void dataLimitChanged();

private:
    void onStatisticsChanged();
};
