#include "StubModules.h"

#include "FontProbe.h"

#include "stubs/StubAccountModule.h"
#include "stubs/StubAlertsModule.h"
#include "stubs/StubBannerModule.h"
#include "stubs/StubConfigurationsModule.h"
#include "stubs/StubExclusionsModule.h"
#include "stubs/StubFeaturesModule.h"
#include "stubs/StubNotificationsModule.h"
#include "stubs/StubPlatformLinksModule.h"
#include "stubs/StubProviderModule.h"
#include "stubs/StubSettingsModule.h"
#include "stubs/StubVPNEventsModule.h"
#include "stubs/StubVPNModule.h"
#include "stubs/StubVPNStatisticsModule.h"

#include <QQmlContext>
#include <QQmlEngine>

void StubModules::qmlEngineAvailable(QQmlEngine* engine)
{
    // The engine owns the stubs, so every test file starts with fresh ones.
    QQmlContext* context = engine->rootContext();
    // The string is the global name the QML looks up, so renaming one here means renaming it in
    // the QML that uses it too; a name QML cannot find fails at lookup.
    context->setContextProperty(QStringLiteral("ModuleFeatures"), new StubFeaturesModule(engine));
    context->setContextProperty(QStringLiteral("ModuleProvider"), new StubProviderModule(engine));
    context->setContextProperty(QStringLiteral("ModuleAccount"), new StubAccountModule(engine));
    context->setContextProperty(QStringLiteral("ModuleVPN"), new StubVPNModule(engine));
    context->setContextProperty(QStringLiteral("ModuleConfigurations"), new StubConfigurationsModule(engine));
    context->setContextProperty(QStringLiteral("ModuleVPNStatistics"), new StubVPNStatisticsModule(engine));
    context->setContextProperty(QStringLiteral("ModuleSettings"), new StubSettingsModule(engine));
    context->setContextProperty(QStringLiteral("ModuleVPNEvents"), new StubVPNEventsModule(engine));
    context->setContextProperty(QStringLiteral("ModuleBanner"), new StubBannerModule(engine));
    context->setContextProperty(QStringLiteral("ModuleNotifications"), new StubNotificationsModule(engine));
    context->setContextProperty(QStringLiteral("ModuleAlerts"), new StubAlertsModule(engine));
    context->setContextProperty(QStringLiteral("ModulePlatformLinks"), new StubPlatformLinksModule(engine));
    context->setContextProperty(QStringLiteral("ModuleExclusions"), new StubExclusionsModule(engine));
    // FontProbe sits beside the stubs under its own class name and gives QML the font queries it
    // lacks.
    context->setContextProperty(QStringLiteral("FontProbe"), new FontProbe(engine));
}
