#pragma once

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QMessageBox;

// What a launch says when the machine's one client is another user's, which this user can neither
// run beside nor reach: a line on standard error for a terminal and, for a launch from the
// desktop's menu, where nobody reads standard error, a small window.
class AnotherUserNotice {
    Q_DECLARE_TR_FUNCTIONS(AnotherUserNotice)

public:
    static const char* const sourceText;

    // In the user's language.
    static QString text();
    // A window when standard error goes to no terminal and a desktop can show one.
    static bool wantsWindow(bool errorIsTerminal, const QProcessEnvironment& environment);
    // The window, not shown yet; needs a QApplication.
    static std::unique_ptr<QMessageBox> makeWindow();
    // Says it (the line, the log and the window when wanted) and returns the launch's exit code.
    static int tell(int& argc, char** argv);
};
