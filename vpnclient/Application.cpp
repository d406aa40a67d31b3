/*
 * Builds and runs the client process. The constructor reads "--tray" from the command line, sets
 * the desktop id, and installs two translation catalogues and the layout direction for the system
 * locale. It creates the shared network, settings and events objects, the client and each module,
 * and makes termination signals quit the event loop. run() exposes every registered module to QML
 * under its key, loads the root view and wires the window's instance channel to the command
 * handler. It then runs the event loop between the modules' start and finish hooks.
 */
#include "Application.h"

#include "ApplicationLayout.h"
#include "BaseRootWindow.h"
#include "ClientImpl.h"
#include "InstanceCommandHandler.h"
#include "ModulesList.h"
#include "QmlConsoleLog.h"
#include "RootWindow.h"
#include "core/LoggerManager.h"
#include "core/SettingsManager.h"
#include "core/UnixSignalWatcher.h"
#include "ipc/ApplicationController.h"
#include "ipc/ExclusionChannel.h"
#include "ipc/NameSuffix.h"
#include "models/EventsListModel.h"
#include "modules/AccountModule.h"
#include "modules/AlertsModule.h"
#include "modules/BannerModule.h"
#include "modules/ConfigurationsModule.h"
#include "modules/ExclusionsModule.h"
#include "modules/FeaturesModule.h"
#include "modules/NotificationsModule.h"
#include "modules/PlatformLinksModule.h"
#include "modules/ProviderModule.h"
#include "modules/SettingsModule.h"
#include "modules/VPNEventsModule.h"
#include "modules/VPNModule.h"
#include "modules/VPNStatisticsModule.h"
#include "network/NetworkManager.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTranslator>

#include <csignal>

const char* const Application::qmlModuleUri = "com.torvanesolutions.vpnclient";
const QString Application::rootViewUrl = QStringLiteral("qrc:/qml/Application/View.qml");

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Every position is checked, argv[0] included; the flag is static on BaseRootWindow and must
    // be set before run() creates the root window.
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tray") == 0) {
            BaseRootWindow::setStartMinimized();
        }
    }

    // The desktop entry's id: Wayland compositors and docks match the window to the installed entry
    // and its icon by it.
    setDesktopFileName(QStringLiteral("com.lumenharbor.lumenharbor"));
    LoggerManager::instance()->logApplicationState(QStringLiteral("Started"));

    const QLocale locale = QLocale::system();
    installTranslator(locale, QStringLiteral("vpnclient"));
    installTranslator(locale, QStringLiteral("vpnlibrary"));
    // Right-to-left for the languages ApplicationLayout lists, such as Arabic; left-to-right for
    // every other language.
    setLayoutDirection(ApplicationLayout::directionFor(locale));

    createModules();
    quitOnTerminationSignals();
}

Application::~Application()
{
    // instance() is checked for null before the last state line is written.
    if (LoggerManager* logger = LoggerManager::instance()) {
        logger->logApplicationState(QStringLiteral("Finished"));
    }
}

bool Application::loadCatalogue(QTranslator& translator, const QLocale& locale, const QString& name)
{
    // First the locale-specific file, for a German locale ":/vpnclient_de.qm" (load() walks the
    // locale's UI languages), then the bare ":/vpnclient.qm" as a fallback.
    return translator.load(locale, name, QStringLiteral("_"), QStringLiteral(":/"), QStringLiteral(".qm"))
        || translator.load(QStringLiteral(":/%1.qm").arg(name));
}

void Application::installTranslator(const QLocale& locale, const QString& name)
{
    // Parented to the application so that an installed translator lives as long as the process;
    // one that fails to load is deleted at once.
    auto* translator = new QTranslator(this);
    if (loadCatalogue(*translator, locale, name)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void Application::createModules()
{
    auto* network = new NetworkManager(this);
    // The network's transport is set up only once interfaceShown fires, after the first frame;
    // while the window stays hidden in the tray that never happens.
    connect(this, &Application::interfaceShown, network, &NetworkManager::setUpTransport);
    auto* settings = new SettingsManager(this);
    auto* events = new EventsListModel(this);

    // One client instance, later handed to the VPN and alerts modules and to the command handler.
    auto* client = new ClientImpl(NameSuffix::fromEnvironment(), network, settings, events, this);

    m_modulesList = new ModulesList(settings, client, this);
    m_modulesList->registerModule("ModuleFeatures", new FeaturesModule(network, settings, this));
    m_modulesList->registerModule("ModuleProvider", new ProviderModule(network, settings, this));
    m_modulesList->registerModule("ModuleAccount", new AccountModule(network, settings, events, this));
    m_modulesList->registerModule("ModuleVPN", new VPNModule(network, settings, client, this));
    // Kept in a variable because the alerts module and the command handler also receive it.
    auto* configurations = new ConfigurationsModule(network, settings, this);
    m_modulesList->registerModule("ModuleConfigurations", configurations);
    m_modulesList->registerModule("ModuleVPNStatistics", new VPNStatisticsModule(network, settings, this));
    m_modulesList->registerModule("ModuleSettings", new SettingsModule(network, settings, this));
    m_modulesList->registerModule("ModuleVPNEvents", new VPNEventsModule(network, settings, events, this));
    m_modulesList->registerModule("ModuleBanner", new BannerModule(network, settings, this));
    m_modulesList->registerModule("ModuleNotifications", new NotificationsModule(network, settings, this));
    m_modulesList->registerModule("ModuleAlerts", new AlertsModule(network, settings, client, configurations, this));
    m_modulesList->registerModule("ModulePlatformLinks", new PlatformLinksModule(network, settings, this));
    m_modulesList->registerModule("ModuleExclusions",
        new ExclusionsModule(network, settings, new ExclusionChannel(NameSuffix::fromEnvironment(), this), this));

    // Created here, but it only receives requests once run() connects it to the root window's
    // controller.
    m_commandHandler = new InstanceCommandHandler(client, settings, configurations, this);
}

void Application::watchFirstFrame(QObject* rootObject)
{
    // Only a QQuickWindow root has frames to watch; any other root leaves interfaceShown
    // unemitted.
    auto* window = qobject_cast<QQuickWindow*>(rootObject);
    if (!window) {
        return;
    }
    // Frames are swapped on the render thread with the threaded render loop.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, window] {
            // Queued frameSwapped events posted before the disconnect below still arrive; this
            // guard keeps interfaceShown to a single emission.
            if (m_interfaceShown) {
                return;
            }
            m_interfaceShown = true;
            // A null method removes every connection from this window's frameSwapped to this
            // object, the lambda's included.
            disconnect(window, &QQuickWindow::frameSwapped, this, nullptr);
            emit interfaceShown();
        },
        Qt::QueuedConnection);
}

void Application::quitOnTerminationSignals()
{
    // A session that ends sends SIGTERM (a terminal SIGHUP or SIGINT): leave through the event
    // loop, so that the settings are written and the instance socket is removed.
    auto* watcher = new UnixSignalWatcher({ SIGTERM, SIGINT, SIGHUP }, this);
    connect(watcher, &UnixSignalWatcher::signalReceived, this, [](int number) {
        LoggerManager::instance()->logApplicationState(QStringLiteral("Signal %1 received, quitting").arg(number));
        QCoreApplication::quit();
    });
}

int Application::run()
{
    return run(QUrl(rootViewUrl));
}

int Application::run(const QUrl& rootView)
{
    QQmlApplicationEngine engine;
    // Each module becomes a context property named by its registration key, such as "ModuleVPN";
    // this has to happen before load() so that the QML finds them while binding.
    m_modulesList->enumModules(
        ModulesList::Direction::Forward, [&engine](const QByteArray& name, BaseApplicationModule* module) {
            engine.rootContext()->setContextProperty(QString::fromLatin1(name), module);
        });
    // Registered before load(), since the root view creates RootWindow from this module URI.
    qmlRegisterType<RootWindow>(qmlModuleUri, 1, 0, "RootWindow");
    QmlConsoleLog::install();
    engine.load(rootView);
    // A QML load failure leaves no root object: -1 is returned without the modules' hooks or the
    // event loop.
    if (engine.rootObjects().isEmpty()) {
        return -1;
    }
    // The command line talks to the client through the window's end of the instance channel.
    if (auto* window = qobject_cast<BaseRootWindow*>(engine.rootObjects().constFirst())) {
        connect(window->controller(), &ApplicationController::requestReceived, m_commandHandler,
            &InstanceCommandHandler::handle);
    }
    watchFirstFrame(engine.rootObjects().constFirst());
    // Modules start once the view exists; onApplicationFinished runs after exec() returns,
    // including after a quit from a termination signal, while the engine is still alive.
    m_modulesList->onApplicationStarted();
    const int result = exec();
    m_modulesList->onApplicationFinished();
    return result;
}
