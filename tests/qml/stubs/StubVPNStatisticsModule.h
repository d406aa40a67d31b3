/*
 * Holds the plan's time and data limits as texts; a test writes a text and emits its changed
 * signal, while the two enable flags have no signal and are set before load.
 */
#pragma once

#include "StubModule.h"

// ModuleVPNStatistics: the plan's limits as texts.
class StubVPNStatisticsModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isTimeLimitEnabled MEMBER isTimeLimitEnabled)
    Q_PROPERTY(QString timeLimit MEMBER timeLimit NOTIFY timeLimitChanged)
    Q_PROPERTY(bool isDataLimitEnabled MEMBER isDataLimitEnabled)
    Q_PROPERTY(QString dataLimit MEMBER dataLimit NOTIFY dataLimitChanged)

public:
    using StubModule::StubModule;

    bool isTimeLimitEnabled = false;
    QString timeLimit;
    bool isDataLimitEnabled = false;
    QString dataLimit;

signals:
    void timeLimitChanged();
    void dataLimitChanged();
};
