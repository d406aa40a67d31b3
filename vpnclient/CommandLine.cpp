#include "CommandLine.h"

#include "InstanceCommandHandler.h"
#include "core/RunGuard.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace {

void printLine(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Options that Qt's own application object takes (and removes) before the window starts; they are
// accepted here so that the window can still be started with them.
const QList<QCommandLineOption>& platformOptions()
{
    static const QList<QCommandLineOption> options = [] {
        QList<QCommandLineOption> list;
        for (const char* name :
            { "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
                "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "qmljsdebugger" }) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            list.append(option);
        }
        for (const char* name : { "reverse", "widgetcount", "nograb", "dograb", "sync", "test-tray-icon" }) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            list.append(option);
        }
        return list;
    }();
    return options;
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments)
    : m_status(QStringLiteral("status"),
        tr("Print the connection status; exit with 0 when connected, 3 when not, 1 when Lumenharbor is not "
           "running."))
    , m_connect(QStringLiteral("connect"),
          tr("Connect to the selected server, or to the server named; start Lumenharbor in the tray when it is not "
             "running."))
    , m_disconnect(QStringLiteral("disconnect"), tr("Disconnect."))
    , m_list(QStringLiteral("list"), tr("List the servers of the account; the selected one is marked with *."))
    , m_tray(QStringLiteral("tray"), tr("Start in the tray without showing the window."))
    , m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
{
    m_parser.setApplicationDescription(tr("Lumenharbor VPN client"));
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions({ m_status, m_connect, m_disconnect, m_list, m_tray });
    m_parser.addOptions(platformOptions());
    m_parser.addPositionalArgument(
        QStringLiteral("server"), tr("The server to connect to, with --connect."), QStringLiteral("[server]"));
    m_parsed = m_parser.parse(arguments);
}

bool CommandLine::isCommand() const
{
    return !m_parsed || m_parser.isSet(m_status) || m_parser.isSet(m_connect) || m_parser.isSet(m_disconnect)
        || m_parser.isSet(m_list) || m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all"))
        || m_parser.isSet(m_version) || !m_parser.positionalArguments().isEmpty();
}

int CommandLine::run(const QString& nameSuffix, const QString& clientProgram, FILE* out, FILE* err)
{
    const QString program = QStringLiteral("lumenharbor");
    if (!m_parsed) {
        printLine(err, QStringLiteral("%1: %2").arg(program, m_parser.errorText()));
        printLine(err, tr("Try \"%1 --help\" for the options.").arg(program));
        return UsageError;
    }
    if (m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all")) || m_parser.isSet(m_version)) {
        // Qt prints these itself and ends the process.
        m_parser.process(QCoreApplication::arguments());
        return Success;
    }

    int commands = 0;
    for (const QCommandLineOption* option : { &m_status, &m_connect, &m_disconnect, &m_list }) {
        commands += m_parser.isSet(*option) ? 1 : 0;
    }
    if (commands > 1) {
        printLine(err,
            QStringLiteral("%1: %2").arg(
                program, tr("Give only one of --status, --connect, --disconnect and --list.")));
        return UsageError;
    }
    const QString server = m_parser.positionalArguments().join(QLatin1Char(' '));
    if (!server.isEmpty() && !m_parser.isSet(m_connect)) {
        printLine(err, QStringLiteral("%1: %2").arg(program, tr("Unexpected argument: %1").arg(server)));
        return UsageError;
    }
    if (m_parser.isSet(m_connect)) {
        return ask(nameSuffix, InstanceRequest(InstanceRequest::Command::Connect, server), clientProgram, out, err);
    }
    if (m_parser.isSet(m_disconnect)) {
        return ask(nameSuffix, InstanceRequest(InstanceRequest::Command::Disconnect), QString(), out, err);
    }
    if (m_parser.isSet(m_list)) {
        return ask(nameSuffix, InstanceRequest(InstanceRequest::Command::List), QString(), out, err);
    }
    return ask(nameSuffix, InstanceRequest(InstanceRequest::Command::Status), QString(), out, err);
}

int CommandLine::ask(
    const QString& nameSuffix, const InstanceRequest& request, const QString& clientProgram, FILE* out, FILE* err)
{
    const QString program = QStringLiteral("lumenharbor");
    const int timeout = request.command() == InstanceRequest::Command::Connect
        ? InstanceCommandHandler::connectTimeoutMs + questionTimeoutMs
        : request.command() == InstanceRequest::Command::Disconnect
        ? InstanceCommandHandler::disconnectTimeoutMs + questionTimeoutMs
        : questionTimeoutMs;

    ApplicationController::Exchange exchange = ApplicationController::request(nameSuffix, request, timeout);
    if (exchange.result == ApplicationController::Exchange::Result::NoInstance && !clientProgram.isEmpty()
        && !RunGuard(RunGuard::clientKey(nameSuffix)).isHeldByAnotherUser()) {
        // Start the client in the tray, detached from this terminal, and ask it once it listens.
        QProcess client;
        client.setProgram(clientProgram);
        client.setArguments({ QStringLiteral("--tray") });
        client.setStandardInputFile(QProcess::nullDevice());
        client.setStandardOutputFile(QProcess::nullDevice());
        client.setStandardErrorFile(QProcess::nullDevice());
        if (client.startDetached()) {
            const QDeadlineTimer deadline(startTimeoutMs);
            while (exchange.result == ApplicationController::Exchange::Result::NoInstance && !deadline.hasExpired()) {
                QThread::msleep(250);
                exchange = ApplicationController::request(nameSuffix, request, timeout);
            }
        }
        if (exchange.result == ApplicationController::Exchange::Result::NoInstance) {
            printLine(err, QStringLiteral("%1: %2").arg(program, tr("Lumenharbor could not be started")));
            return Failure;
        }
    }
    if (exchange.result != ApplicationController::Exchange::Result::Replied) {
        printLine(err, QStringLiteral("%1: %2").arg(program, unreachableText(nameSuffix, exchange.result)));
        return Failure;
    }

    const InstanceReply& reply = *exchange.reply;
    switch (reply.outcome()) {
    case InstanceReply::Outcome::UnknownServer:
        printLine(err, QStringLiteral("%1: %2").arg(program, reply.text()));
        printLine(err, tr("Try \"%1 --list\" for the servers.").arg(program));
        return UsageError;
    case InstanceReply::Outcome::Failed:
        printLine(err, QStringLiteral("%1: %2").arg(program, reply.text()));
        return Failure;
    case InstanceReply::Outcome::Done:
        break;
    }
    switch (request.command()) {
    case InstanceRequest::Command::List:
        if (reply.servers().empty()) {
            printLine(err, QStringLiteral("%1: %2").arg(program, tr("No servers are known yet; sign in first")));
            return Failure;
        }
        for (const InstanceReply::Server& server : reply.servers()) {
            printLine(out, (server.selected ? QStringLiteral("* ") : QStringLiteral("  ")) + server.name);
        }
        return Success;
    case InstanceRequest::Command::Status:
        printLine(out, reply.text());
        return reply.isConnected() ? Success : NotConnected;
    default:
        printLine(out, reply.text());
        return Success;
    }
}

QString CommandLine::unreachableText(const QString& nameSuffix, ApplicationController::Exchange::Result result) const
{
    switch (result) {
    case ApplicationController::Exchange::Result::NoInstance:
        return tr("Lumenharbor is not running");
    case ApplicationController::Exchange::Result::Refused:
        // The channel hears only its own user.
        return RunGuard(RunGuard::clientKey(nameSuffix)).isHeldByAnotherUser()
            ? tr("Lumenharbor is running for another user")
            : tr("Lumenharbor refused the command");
    case ApplicationController::Exchange::Result::TimedOut:
        return tr("Lumenharbor did not answer in time");
    case ApplicationController::Exchange::Result::Replied:
        break;
    }
    return QString();
}
