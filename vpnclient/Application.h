#pragma once

#include <QApplication>
#include <QLocale>

class InstanceCommandHandler;
class ModulesList;
class QTranslator;
class QUrl;

// The client process: translations, layout direction, every long-lived object of the client, and
// the event loop around the QML interface.
class Application : public QApplication {
    Q_OBJECT

public:
    // The QML module under which the root window's type is registered.
    static const char* const qmlModuleUri;
    static const QString rootViewUrl;

    Application(int& argc, char** argv);
    ~Application() override;

    // Loads the root view, starts the modules, runs the event loop and finishes the modules;
    // -1 when the root view yields no object.
    int run();
    // The same with another root view (tools and tests load their own).
    int run(const QUrl& rootView);

    ModulesList* modulesList() const { return m_modulesList; }

signals:
    // The root window has drawn its first frame: work that the first screen does not need starts
    // now. Not emitted while the window stays hidden (a start in the tray).
    void interfaceShown();

public:
    // Loads the catalogue of `name` for `locale` from the resources, falling back to ":/<name>.qm".
    static bool loadCatalogue(QTranslator& translator, const QLocale& locale, const QString& name);

private:
    void installTranslator(const QLocale& locale, const QString& name);
    void createModules();
    void quitOnTerminationSignals();
    void watchFirstFrame(QObject* rootObject);

    ModulesList* m_modulesList = nullptr;
    InstanceCommandHandler* m_commandHandler = nullptr;
    bool m_interfaceShown = false;
};
