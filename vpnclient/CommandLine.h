#pragma once

#include "ipc/InstanceRequest.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// The program's command line: the window (optionally kept in the tray) or one command to the
// running client, which answers over the instance channel and the program exits:
//   --status      prints the Home screen's status line; exit 0 connected, 3 not, 1 no client
//   --connect [NAME]  connects the selected server or the one named (any letter case), starting the
//                 client in the tray when none runs
//   --disconnect, --list (the selected server marked with "*")
//   --allow-lan on|off  local network access beside the tunnel; prints the new state
//   --exclude COMMAND [ARG...]  runs COMMAND outside the tunnel and exits with its status;
//                 everything after --exclude is the command's, options included. Asks the daemon
//                 (not the window): exit 1 when it refuses or is not running, 126/127 when the
//                 command cannot be run
//   --excluded    lists the user's processes that run outside the tunnel (from the daemon)
// Usage errors (an unknown option, an unknown server) exit with 2. Reaching the client is
// RunningClient's, reaching the daemon ExclusionChannel's, starting an excluded command
// ExcludedLaunch's, printing and exit codes are CommandOutput's.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // Parses `arguments` (the program name first); what follows --exclude is kept apart unparsed.
    explicit CommandLine(const QStringList& arguments);

    // Where --exclude is among `arguments` (the program name first), or -1: the arguments that
    // follow it are the command's, whatever they look like.
    static int excludeIndex(const QStringList& arguments);

    // Anything but opening the window: a command, help, version or a usage error.
    bool isCommand() const;
    // Carries the command out (in a QCoreApplication) and returns the exit code. `nameSuffix`
    // selects the instance channel; `clientProgram` is started for --connect when no client runs.
    int run(const QString& nameSuffix, const QString& clientProgram, FILE* out = stdout, FILE* err = stderr);

private:
    // The command given, once the arguments are known to be one.
    InstanceRequest request() const;
    // The value of --allow-lan: on, off, or nothing when it is not given or is neither.
    std::optional<bool> allowLan() const;

    QCommandLineParser m_parser;
    QCommandLineOption m_status;
    QCommandLineOption m_connect;
    QCommandLineOption m_disconnect;
    QCommandLineOption m_list;
    QCommandLineOption m_allowLan;
    QCommandLineOption m_exclude;
    QCommandLineOption m_excluded;
    QCommandLineOption m_tray;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    bool m_parsed = false;
    // The command and its arguments after --exclude; nothing when --exclude is not given.
    std::optional<QStringList> m_excludedCommand;
};
