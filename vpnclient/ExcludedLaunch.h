#pragma once

#include <QCoreApplication>
#include <QStringList>

class CommandOutput;
class ExclusionChannel;

// Runs a command outside the tunnel: a child is forked and held on a pipe while the daemon is asked
// to exclude it (it must be a child of the asking process), and only then runs the command. This
// process waits for it and ends with its status, as env or nice would; a refusal ends the child
// before the command has run at all.
class ExcludedLaunch {
    Q_DECLARE_TR_FUNCTIONS(ExcludedLaunch)

public:
    // Exit codes of a command that could not be run, as a shell's.
    static constexpr int NotExecutable = 126;
    static constexpr int NotFound = 127;

    ExcludedLaunch(const ExclusionChannel& channel, const CommandOutput& output);

    // `command`: the program (looked up in PATH) and its arguments. Returns the exit code.
    int run(const QStringList& command) const;

private:
    // "cannot run PROGRAM: <why>"; returns `exitCode`.
    int cannotRun(const QString& program, int error, int exitCode) const;

    const ExclusionChannel& m_channel;
    const CommandOutput& m_output;
};
