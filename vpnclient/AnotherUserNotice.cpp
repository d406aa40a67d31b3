/*
 * Tells a user that the client cannot start for them because another user's instance holds it.
 * tell() builds a bare application object, a widget one only when wantsWindow() says a window can
 * be seen, then names it and installs a translation catalogue. It then writes the translated line
 * to standard error, logs the untranslated source text and, if wanted, shows a modal box before
 * returning the failure code. The translator has to be installed before text() runs, since tr()
 * looks it up at call time.
 */
#include "AnotherUserNotice.h"

#include "Application.h"
#include "ApplicationIdentity.h"
#include "CommandOutput.h"
#include "core/LoggerManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

// QT_TR_NOOP only marks the literal for extraction; text() translates it, and the log line keeps
// this untranslated form.
const char* const AnotherUserNotice::sourceText = QT_TR_NOOP("Lumenharbor is already running for another user");

QString AnotherUserNotice::text()
{
    return tr(sourceText);
}

bool AnotherUserNotice::wantsWindow(bool errorIsTerminal, const QProcessEnvironment& environment)
{
    // A terminal already shows the line written to standard error, so no window is added.
    if (errorIsTerminal) {
        return false;
    }
    // Platforms that draw nowhere would keep the window, and the launch, open with nobody to close it.
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"))) {
        return false;
    }
    // With neither an X11 nor a Wayland display set there is no screen to draw on.
    return !environment.value(QStringLiteral("DISPLAY")).isEmpty()
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

std::unique_ptr<QMessageBox> AnotherUserNotice::makeWindow()
{
    auto window = std::make_unique<QMessageBox>(
        QMessageBox::Information, ApplicationIdentity::name, text(), QMessageBox::Close);
    window->setObjectName(QStringLiteral("anotherUserNotice"));
    return window;
}

int AnotherUserNotice::tell(int& argc, char** argv)
{
    // Decided before any application object exists, because it picks between QApplication and
    // QCoreApplication, and the message box needs the former.
    const bool window = wantsWindow(::isatty(STDERR_FILENO) == 1, QProcessEnvironment::systemEnvironment());
    const std::unique_ptr<QCoreApplication> application
        = window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ApplicationIdentity::apply();
    QTranslator translator;
    // When no catalogue loads, text() returns the source-language text.
    if (Application::loadCatalogue(translator, QLocale::system(), QStringLiteral("vpnclient"))) {
        QCoreApplication::installTranslator(&translator);
    }
    CommandOutput(stdout, stderr).error(text());
    LoggerManager::instance()->logDebug(QStringLiteral("CLIENT"), QString::fromLatin1(sourceText));
    if (window) {
        // exec() blocks until the user closes the box; the temporary box is destroyed right after.
        makeWindow()->exec();
    }
    return CommandOutput::Failure;
}
