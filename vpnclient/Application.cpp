#include "Application.h"

#include "ApplicationLayout.h"
#include "core/LoggerManager.h"
#include "ipc/ApplicationController.h"

#include <QQmlApplicationEngine>
#include <QTranslator>
#include <QWindow>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tray") == 0) {
            m_startMinimized = true;
        }
    }

    LoggerManager::instance()->logApplicationState(QStringLiteral("Started"));

    const QLocale locale = QLocale::system();
    installTranslator(locale, QStringLiteral("vpnclient"));
    installTranslator(locale, QStringLiteral("vpnlibrary"));
    setLayoutDirection(ApplicationLayout::directionFor(locale));

    m_applicationController = new ApplicationController(QString(), this);
    connect(m_applicationController, &ApplicationController::showWindowReceived, this, &Application::raiseRootWindow);
}

Application::~Application()
{
    if (LoggerManager* logger = LoggerManager::instance()) {
        logger->logApplicationState(QStringLiteral("Finished"));
    }
}

bool Application::loadCatalogue(QTranslator& translator, const QLocale& locale, const QString& name)
{
    return translator.load(locale, name, QStringLiteral("_"), QStringLiteral(":/"), QStringLiteral(".qm"))
        || translator.load(QStringLiteral(":/%1.qm").arg(name));
}

void Application::installTranslator(const QLocale& locale, const QString& name)
{
    auto* translator = new QTranslator(this);
    if (loadCatalogue(*translator, locale, name)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

int Application::run()
{
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qml/Application/View.qml")));
    if (engine.rootObjects().isEmpty()) {
        return -1;
    }
    m_rootWindow = qobject_cast<QWindow*>(engine.rootObjects().constFirst());
    return exec();
}

void Application::raiseRootWindow()
{
    if (m_rootWindow) {
        m_rootWindow->showNormal();
        m_rootWindow->raise();
        m_rootWindow->requestActivate();
    }
}
