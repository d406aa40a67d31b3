#pragma once

#include "RunningClient.h"
#include "ipc/ExclusionReply.h"
#include "ipc/InstanceRequest.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

// What the command line prints and the exit code that goes with it. Every line passes through
// here without its control characters: a reply is another process's text, and an escape sequence
// in it would be the terminal's command.
class CommandOutput {
    Q_DECLARE_TR_FUNCTIONS(CommandOutput)

public:
    enum ExitCode {
        Success = 0,
        Failure = 1,
        UsageError = 2,
        NotConnected = 3,
    };

    CommandOutput(FILE* out, FILE* err);

    // "lumenharbor: <text>" on the error stream; `hint`, if any, on the line below.
    void error(const QString& text, const QString& hint = QString()) const;
    // The line that points to the options' help.
    static QString helpHint();
    // Prints what `request` got and returns the exit code for it; `channelName` for a message
    // about the channel.
    int answer(const InstanceRequest& request, const RunningClient::Answer& answer, const QString& channelName) const;

    // The processes of the user that run outside the tunnel, one a line in aligned columns (process
    // number, name, command line), or the daemon's problem; returns the exit code.
    int excludedProcesses(const ExclusionReply& reply) const;

    // `text` without control characters (line breaks included).
    static QString printable(const QString& text);

private:
    int reply(const InstanceRequest& request, const InstanceReply& reply) const;
    static QString unansweredText(RunningClient::Answer::Result result, const QString& channelName);
    void line(FILE* stream, const QString& text) const;

    FILE* const m_out;
    FILE* const m_err;
};
