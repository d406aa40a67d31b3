#pragma once

#include <QApplication>
#include <QLocale>

class QTranslator;

// The client process: translations, layout direction and the event loop around the QML interface.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    int run();

    bool isStartMinimized() const { return m_startMinimized; }

    // Loads the catalogue of `name` for `locale` from the resources, falling back to ":/<name>.qm".
    static bool loadCatalogue(QTranslator& translator, const QLocale& locale, const QString& name);

private:
    void installTranslator(const QLocale& locale, const QString& name);

    bool m_startMinimized = false;
};
