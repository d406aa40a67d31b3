#include "QmlConsoleLog.h"

#include "core/LoggerManager.h"

#include <cstring>

QtMessageHandler QmlConsoleLog::s_previous = nullptr;
bool QmlConsoleLog::s_installed = false;

void QmlConsoleLog::install()
{
    if (!s_installed) {
        s_previous = qInstallMessageHandler(&QmlConsoleLog::handle);
        s_installed = true;
    }
}

void QmlConsoleLog::uninstall()
{
    if (s_installed) {
        qInstallMessageHandler(s_previous);
        s_previous = nullptr;
        s_installed = false;
    }
}

void QmlConsoleLog::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The engine files console output of .qml files under "qml" and of script modules under "js".
    const bool fromScript
        = context.category && (std::strcmp(context.category, "qml") == 0 || std::strcmp(context.category, "js") == 0);
    const bool debugLevel = type == QtDebugMsg || type == QtInfoMsg;
    if (fromScript && debugLevel) {
        if (LoggerManager* logger = LoggerManager::instance()) {
            logger->logDebug(QStringLiteral("QML"), message);
            return;
        }
    }
    // Qt hands out its default handler as the previous one when no other was installed.
    if (s_previous) {
        s_previous(type, context, message);
    }
}
