/*
 * Turns the program's arguments into either the window or a single command, and carries that
 * command out. The constructor splits off everything after the first --exclude and parses the rest
 * with the client's own options plus the toolkit's platform options. isCommand decides whether the
 * window opens. run checks the combination of options, sends exclusion requests to the daemon and
 * every other command to the running client, and returns CommandOutput's exit code, with request
 * turning the parsed options into the client's message.
 */
#include "CommandLine.h"

#include "CommandOutput.h"
#include "ExcludedLaunch.h"
#include "RunningClient.h"
#include "ipc/ExclusionChannel.h"

namespace {

// Options that Qt's own application object takes (and removes) before the window starts; they are
// accepted here so that the window can still be started with them.
const QList<QCommandLineOption>& platformOptions()
{
    // Built once on first use as a function-local static, so every CommandLine shares the same
    // list. Registering these names keeps parse from failing on them as unknown options.
    static const QList<QCommandLineOption> options = [] {
        QList<QCommandLineOption> list;
        // These take a value, as in -style fusion; the next group are bare flags.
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

int CommandLine::excludeIndex(const QStringList& arguments)
{
    // Starts at 1 to skip the program name. Only the exact words count, and the first one wins: a
    // later --exclude belongs to the command, and --exclude=ls is left to the parser, which run
    // then rejects.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--exclude") || arguments.at(i) == QLatin1String("-exclude")) {
            return i;
        }
    }
    return -1;
}

CommandLine::CommandLine(const QStringList& arguments)
    : m_status(QStringLiteral("status"),
        tr("Print the connection status; exit with 0 when connected, 3 when not, 1 when Lumenharbor is not "
           "running."))
    , m_connect(QStringLiteral("connect"),
          tr("Connect to the selected server, or to the server named; start Lumenharbor in the tray when it is not "
             "running."))
    , m_disconnect(QStringLiteral("disconnect"), tr("Disconnect."))
    , m_list(QStringLiteral("list"), tr("List the servers of the account; the selected one is marked with *."))
    , m_allowLan(QStringLiteral("allow-lan"),
          tr("Allow local network access beside the tunnel (on) or not (off); prints the new state."),
          QStringLiteral("on|off"))
    , m_exclude(QStringLiteral("exclude"),
          tr("Run a command, and everything it starts, outside the tunnel; exit with its status. Everything after "
             "--exclude is the command and its arguments."),
          QStringLiteral("command [argument...]"))
    , m_excluded(QStringLiteral("excluded"), tr("List your applications that run outside the tunnel."))
    , m_tray(QStringLiteral("tray"), tr("Start in the tray without showing the window."))
    , m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
{
    m_parser.setApplicationDescription(tr("Lumenharbor VPN client"));
    // With this, -status reads as --status rather than as single-letter options, which is also why
    // excludeIndex accepts -exclude.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions({ m_status, m_connect, m_disconnect, m_list, m_allowLan, m_exclude, m_excluded, m_tray });
    m_parser.addOptions(platformOptions());
    m_parser.addPositionalArgument(
        QStringLiteral("server"), tr("The server to connect to, with --connect."), QStringLiteral("[server]"));
    // Example: for prog --exclude ls -l, exclude is 1, the command is [ls, -l] and only [prog] is
    // parsed. With --exclude last, the command is an empty list, which run reports as a usage
    // error.
    const int exclude = excludeIndex(arguments);
    if (exclude >= 0) {
        m_excludedCommand = arguments.mid(exclude + 1);
    }
    // -1 keeps them all.
    m_parsed = m_parser.parse(arguments.mid(0, exclude));
}

bool CommandLine::isCommand() const
{
    // A parse failure counts as a command, so run can report it instead of the window opening.
    // --tray alone does not count; a stray positional argument does, so run can reject it.
    return !m_parsed || m_parser.isSet(m_status) || m_parser.isSet(m_connect) || m_parser.isSet(m_disconnect)
        || m_parser.isSet(m_list) || m_parser.isSet(m_allowLan) || m_excludedCommand || m_parser.isSet(m_exclude)
        || m_parser.isSet(m_excluded) || m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all"))
        || m_parser.isSet(m_version) || !m_parser.positionalArguments().isEmpty();
}

int CommandLine::run(const QString& nameSuffix, const QString& clientProgram, FILE* out, FILE* err)
{
    const CommandOutput output(out, err);
    if (!m_parsed) {
        output.error(m_parser.errorText(), CommandOutput::helpHint());
        return CommandOutput::UsageError;
    }
    if (m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all")) || m_parser.isSet(m_version)) {
        // Qt prints these itself and ends the process.
        m_parser.process(QCoreApplication::arguments());
        return CommandOutput::Success;
    }

    // At most one command may be given: prog --status --list counts 2 and exits with UsageError
    // before anything is sent.
    int commands = 0;
    for (const QCommandLineOption* option :
        { &m_status, &m_connect, &m_disconnect, &m_list, &m_allowLan, &m_excluded }) {
        commands += m_parser.isSet(*option) ? 1 : 0;
    }
    commands += m_excludedCommand ? 1 : 0;
    if (commands > 1) {
        output.error(tr("Give only one of --status, --connect, --disconnect, --list, --allow-lan, --exclude and "
                        "--excluded."));
        return CommandOutput::UsageError;
    }
    // "--exclude=COMMAND" is the only way the parser sees it: the command goes after a space.
    if ((m_excludedCommand && m_excludedCommand->isEmpty()) || m_parser.isSet(m_exclude)) {
        output.error(tr("--exclude needs the command to run"), CommandOutput::helpHint());
        return CommandOutput::UsageError;
    }
    // allowLan gives nothing for any value but on or off, so --allow-lan yes lands here.
    if (m_parser.isSet(m_allowLan) && !allowLan()) {
        output.error(
            tr("--allow-lan takes on or off, not \"%1\"").arg(m_parser.value(m_allowLan)), CommandOutput::helpHint());
        return CommandOutput::UsageError;
    }
    // Words are joined with spaces, so --connect New York names the server New York; without
    // --connect, any positional word is an error.
    const QString server = m_parser.positionalArguments().join(QLatin1Char(' '));
    if (!server.isEmpty() && !m_parser.isSet(m_connect)) {
        output.error(tr("Unexpected argument: %1").arg(server));
        return CommandOutput::UsageError;
    }

    // Both exclusion commands go to the daemon and return before RunningClient is created, so no
    // client is started for them.
    if (m_excludedCommand || m_parser.isSet(m_excluded)) {
        // The daemon answers these; the window need not run.
        const ExclusionChannel daemon(nameSuffix, nullptr);
        if (m_excludedCommand) {
            return ExcludedLaunch(daemon, output).run(*m_excludedCommand);
        }
        return output.excludedProcesses(daemon.ask(ExclusionRequest::list()));
    }

    const RunningClient client(nameSuffix, clientProgram);
    // At this point at most one client command is set; with none, request asks for Status.
    const InstanceRequest command = request();
    return output.answer(command, client.ask(command), client.channelName());
}

std::optional<bool> CommandLine::allowLan() const
{
    if (!m_parser.isSet(m_allowLan)) {
        return std::nullopt;
    }
    const QString value = m_parser.value(m_allowLan);
    if (value == QLatin1String("on")) {
        return true;
    }
    if (value == QLatin1String("off")) {
        return false;
    }
    return std::nullopt;
}

InstanceRequest CommandLine::request() const
{
    // run has already rejected an --allow-lan value that is neither on nor off, so allowLan yields
    // a value here whenever that option is set.
    if (m_parser.isSet(m_connect)) {
        return InstanceRequest(
            InstanceRequest::Command::Connect, m_parser.positionalArguments().join(QLatin1Char(' ')));
    }
    if (m_parser.isSet(m_disconnect)) {
        return InstanceRequest(InstanceRequest::Command::Disconnect);
    }
    if (m_parser.isSet(m_list)) {
        return InstanceRequest(InstanceRequest::Command::List);
    }
    if (const std::optional<bool> allowed = allowLan()) {
        return InstanceRequest::localNetworkAccess(*allowed);
    }
    return InstanceRequest(InstanceRequest::Command::Status);
}
