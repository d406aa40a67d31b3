/*
 * Holds the server list and the selection as plain variants a test fills with maps, and records
 * selections and refresh requests; the upgrade and refresh result signals are emitted only by the
 * test.
 */
#pragma once

#include "StubModule.h"

#include <QVariant>

// ModuleConfigurations: the server list as maps, the selection and the refresh.
class StubConfigurationsModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(QVariant configurations MEMBER configurations NOTIFY configurationsChanged)
    Q_PROPERTY(QVariant selected MEMBER selected NOTIFY selectedChanged)

public:
    using StubModule::StubModule;

    Q_INVOKABLE void doSelect(const QString& configurationUid)
    {
        record(QStringLiteral("doSelect"), { configurationUid });
    }
    Q_INVOKABLE void doRefreshConfigurations() { record(QStringLiteral("doRefreshConfigurations")); }

    // Starts as an empty list rather than an invalid variant, so QML reading its length sees 0
    // instead of undefined.
    QVariant configurations = QVariantList();
    QVariant selected;

signals:
    void configurationsChanged();
    void selectedChanged();
    void automaticUpdateAvailable();
    void manualUpdateAvailable(const QString& url);
    void forceAutomaticUpgrade();
    void forceManualUpgrade(const QString& url);
    void onRefreshingConfigurationsSucceed();
    void onRefreshingConfigurationsFailed(const QString& error);
};
