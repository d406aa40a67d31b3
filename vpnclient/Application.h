#pragma once

#include <QApplication>
#include <QLocale>
#include <QPointer>

class ApplicationController;
class QTranslator;
class QWindow;

// The client process: translations, layout direction and the event loop around the QML interface.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    int run();

    bool isStartMinimized() const { return m_startMinimized; }

    // The server end of the instance command channel: second launches ask for the window, tray
    // probes report the tray. The root window listens to its signals.
    ApplicationController* applicationController() const { return m_applicationController; }

    // Loads the catalogue of `name` for `locale` from the resources, falling back to ":/<name>.qm".
    static bool loadCatalogue(QTranslator& translator, const QLocale& locale, const QString& name);

public slots:
    // Shows the root window normally, raises and activates it, if there is one yet.
    void raiseRootWindow();

private:
    void installTranslator(const QLocale& locale, const QString& name);

    bool m_startMinimized = false;
    ApplicationController* m_applicationController = nullptr;
    QPointer<QWindow> m_rootWindow;
};
