/*
 * Turns the daemon's command line into a DaemonOptions value. Every option is declared with its
 * default; parse() then handles help, version and stray arguments, copies the values, and checks
 * the user id, readiness descriptor, name suffix and paths. A usage problem prints one line to
 * standard error, sets exitCode to 2 and returns nothing. Help prints the help text, sets 0 and
 * returns nothing. Only full success returns options, with exitCode 0.
 */
#include "service/DaemonOptions.h"

#include "BuildConfig.h"
#include "ipc/NameSuffix.h"
#include "service/ReadinessSignal.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

// Puts the program name before every message, so the line can be told apart on standard error.
void printError(const QString& text)
{
    std::fprintf(stderr, "lumenharbord: %s\n", qPrintable(text));
}

} // namespace

std::optional<DaemonOptions> DaemonOptions::parse(const QStringList& arguments, int& exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumenharbor VPN daemon: serves the client over a local socket."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption suffixOption(
        QStringLiteral("name-suffix"), QStringLiteral("Text appended to the socket name."), QStringLiteral("suffix"));
    const QCommandLineOption socketDirectoryOption(QStringLiteral("socket-directory"),
        QStringLiteral("The daemon's own directory for its socket (default: %1).")
            .arg(DaemonSocketPlace::defaultDirectory),
        QStringLiteral("directory"), DaemonSocketPlace::defaultDirectory);
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"), QStringLiteral("Run a simulated VPN engine that needs no privileges."));
    const QCommandLineOption groupOption(QStringLiteral("client-group"),
        QStringLiteral("Serve members of this group besides root (default: %1).")
            .arg(QString::fromUtf8(BuildConfig::daemonGroup)),
        QStringLiteral("group"), QString::fromUtf8(BuildConfig::daemonGroup));
    const QCommandLineOption userOption(QStringLiteral("client-user"),
        QStringLiteral("Serve this user (a numeric uid) besides root, instead of the group unless --client-group is "
                       "given as well."),
        QStringLiteral("uid"));
    const QCommandLineOption openvpnOption(QStringLiteral("openvpn"),
        QStringLiteral("The openvpn program (default: /usr/sbin/openvpn)."), QStringLiteral("path"),
        QStringLiteral("/usr/sbin/openvpn"));
    const QCommandLineOption runDirectoryOption(QStringLiteral("run-directory"),
        QStringLiteral("Root-only directory for the tunnel's files (default: /run/lumenharbord)."),
        QStringLiteral("directory"), QStringLiteral("/run/lumenharbord"));
    const QCommandLineOption stateDirectoryOption(QStringLiteral("state-directory"),
        QStringLiteral("Root-only directory for the kill switch's record (default: /var/lib/lumenharbord)."),
        QStringLiteral("directory"), QStringLiteral("/var/lib/lumenharbord"));
    const QCommandLineOption resolverFileOption(QStringLiteral("resolv-conf"),
        QStringLiteral("Put the VPN's DNS servers into this file instead of the system's resolver configuration."),
        QStringLiteral("file"));
    const QCommandLineOption logDirectoryOption(QStringLiteral("log-directory"),
        QStringLiteral("Write the log files into this directory only (default: /var/log/Lumenharbor)."),
        QStringLiteral("directory"));
    const QCommandLineOption readyOption(QStringLiteral("ready-fd"),
        QStringLiteral("Once clients are served, write \"READY=1\" and a line feed to this open descriptor and "
                       "close it (closed without a word when the start fails)."),
        QStringLiteral("n"));
    const QCommandLineOption removeKillSwitchOption(QStringLiteral("remove-kill-switch"),
        QStringLiteral("Remove the kill switch's table of this daemon (as named by --name-suffix) and exit; for when "
                       "the daemon is stopped for good."));
    const QCommandLineOption removeExclusionsOption(QStringLiteral("remove-exclusions"),
        QStringLiteral("Put every application this daemon runs outside the tunnel back in reach of the tunnel, remove "
                       "their control group and exit; for when the daemon is removed."));
    parser.addOptions({ suffixOption, socketDirectoryOption, simulateOption, groupOption, userOption, openvpnOption,
        runDirectoryOption, stateDirectoryOption, resolverFileOption, logDirectoryOption, readyOption,
        removeKillSwitchOption, removeExclusionsOption });

    // parse() rather than process(), so unknown options and missing values come back here as text
    // instead of making Qt end the process.
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(helpOption)) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        exitCode = 0;
        return std::nullopt;
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion(); // exits
    }
    // Every setting is an option, so any leftover word is rejected; only the first one is named in
    // the message.
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
        exitCode = 2;
        return std::nullopt;
    }

    DaemonOptions options;
    options.nameSuffix = parser.value(suffixOption);
    options.socketDirectory = parser.value(socketDirectoryOption);
    options.simulate = parser.isSet(simulateOption);
    options.removeKillSwitch = parser.isSet(removeKillSwitchOption);
    options.removeExclusions = parser.isSet(removeExclusionsOption);
    options.clientGroup = parser.value(groupOption);
    // For example, "--client-user 1000" serves uid 1000 and no group; "--client-user 1000
    // --client-group vpn" serves both; "--client-user 12ab" fails the number test.
    if (parser.isSet(userOption)) {
        bool number = false;
        const uint uid = parser.value(userOption).toUInt(&number);
        // (uid_t)-1 means "no user" to the kernel's calls.
        if (!number || uid == static_cast<uint>(-1)) {
            printError(QStringLiteral("--client-user needs a numeric user id"));
            exitCode = 2;
            return std::nullopt;
        }
        options.clientUser = static_cast<uid_t>(uid);
        // One user instead of everyone who shares a group with them.
        if (!parser.isSet(groupOption)) {
            options.clientGroup.clear();
        }
    }
    options.openvpnProgram = parser.value(openvpnOption);
    options.runDirectory = parser.value(runDirectoryOption);
    options.resolverFile = parser.value(resolverFileOption);
    options.stateDirectory = parser.value(stateDirectoryOption);
    options.logDirectory = parser.value(logDirectoryOption);
    if (parser.isSet(readyOption)) {
        bool number = false;
        const int descriptor = parser.value(readyOption).toInt(&number);
        // Both the number test and ReadinessSignal::adopt must pass. The descriptor is adopted
        // here, before the checks that follow.
        if (!number || !ReadinessSignal::adopt(descriptor)) {
            printError(QStringLiteral("--ready-fd needs an open descriptor above 2"));
            exitCode = 2;
            return std::nullopt;
        }
        options.readyDescriptor = descriptor;
    }
    // The suffix, empty by default, is checked only after every value has been read.
    if (!NameSuffix::isValid(options.nameSuffix)) {
        printError(QStringLiteral("the name suffix may hold up to 64 letters, digits, '.', '_' and '-'"));
        exitCode = 2;
        return std::nullopt;
    }
    // The option has a default, so this catches only an explicitly empty value such as
    // "--socket-directory=".
    if (options.socketDirectory.isEmpty()) {
        printError(QStringLiteral("the socket directory must be named"));
        exitCode = 2;
        return std::nullopt;
    }
    // Relative paths would depend on where the daemon happens to be started.
    for (const QString& path : { options.socketDirectory, options.openvpnProgram, options.runDirectory,
             options.stateDirectory, options.resolverFile, options.logDirectory }) {
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('/'))) {
            printError(QStringLiteral("'%1' is not an absolute path").arg(path));
            exitCode = 2;
            return std::nullopt;
        }
    }
    exitCode = 0;
    return options;
}
