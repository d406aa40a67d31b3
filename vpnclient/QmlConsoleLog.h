#pragma once

#include <QString>
#include <QtGlobal>

// Sends the interface scripts' console.log and console.info lines (the presenters' "X::Activate"
// and "X::Deactivate" among them) to the process logger at debug level instead of standard error.
// Warnings, and every message that does not come from QML, keep the handler installed before.
class QmlConsoleLog {
public:
    static void install();
    static void uninstall();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static QtMessageHandler s_previous;
    static bool s_installed;
};
