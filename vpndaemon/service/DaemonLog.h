#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

// The daemon's log categories, one per subsystem ("lumenharbord.firewall", …); QT_LOGGING_RULES
// can quiet each.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcFirewall)
Q_DECLARE_LOGGING_CATEGORY(lcOpenVPN)
Q_DECLARE_LOGGING_CATEGORY(lcDNS)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcRouting)
Q_DECLARE_LOGGING_CATEGORY(lcExclusion)

// Sends the lines of the daemon's categories to the process logger (tag DAEMON), which writes the
// dated file and standard output; every other message keeps the handler installed before.
class DaemonLog {
public:
    static void install();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static QtMessageHandler s_previous;
    static bool s_installed;
};
