/*
 * Routes Qt's log messages: those of the daemon's own categories go to the process logger, and all
 * others go to the handler that was active before install().
 */
#include "service/DaemonLog.h"

#include "core/LoggerManager.h"

#include <cstring>

Q_LOGGING_CATEGORY(lcEngine, "lumenharbord.engine")
Q_LOGGING_CATEGORY(lcFirewall, "lumenharbord.firewall")
Q_LOGGING_CATEGORY(lcOpenVPN, "lumenharbord.openvpn")
Q_LOGGING_CATEGORY(lcDNS, "lumenharbord.dns")
Q_LOGGING_CATEGORY(lcNetwork, "lumenharbord.network")
Q_LOGGING_CATEGORY(lcRouting, "lumenharbord.routing")
Q_LOGGING_CATEGORY(lcExclusion, "lumenharbord.exclusion")

QtMessageHandler DaemonLog::s_previous = nullptr;
bool DaemonLog::s_installed = false;

void DaemonLog::install()
{
    // The guard keeps a second call from installing the handler over itself and losing the real
    // previous handler.
    if (!s_installed) {
        s_previous = qInstallMessageHandler(&DaemonLog::handle);
        s_installed = true;
    }
}

void DaemonLog::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const char prefix[] = "lumenharbord.";
    // sizeof counts the terminating zero, hence the minus one, which makes this a prefix match:
    // "lumenharbord.dns" passes, "qt.network" does not. The message type is dropped, since every
    // such line goes through logDebug, and without a logger instance the line falls through to the
    // previous handler.
    if (context.category && std::strncmp(context.category, prefix, sizeof prefix - 1) == 0) {
        if (LoggerManager* logger = LoggerManager::instance()) {
            logger->logDebug(QStringLiteral("DAEMON"), message);
            return;
        }
    }
    // Qt hands out its default handler as the previous one when no other was installed.
    if (s_previous) {
        s_previous(type, context, message);
    }
}
