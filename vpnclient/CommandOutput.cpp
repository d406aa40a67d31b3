/*
 * Turns what the running client or the daemon sent back into lines on the output and error streams
 * and into the command's exit code. answer first separates a missing reply from a received one,
 * then reply maps the reply's outcome and the command to a code. excludedProcesses lays the
 * daemon's process list out in columns. Every line goes through line, so each is stripped of
 * control characters, converted to the local 8-bit encoding and flushed.
 */
#include "CommandOutput.h"

#include "ApplicationIdentity.h"

#include <algorithm>
#include <iterator>

CommandOutput::CommandOutput(FILE* out, FILE* err)
    : m_out(out)
    , m_err(err)
{
}

QString CommandOutput::printable(const QString& text)
{
    // C0 and C1 controls (ESC, BEL, CSI...), and the Unicode line and paragraph separators.
    const auto isControl = [](QChar c) {
        // Other_Control is the Cc category, which takes in tab and newline too, so a multi-line
        // text comes out on one line. Example: a, ESC, b becomes ab.
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    };
    QString result;
    result.reserve(text.size());
    std::copy_if(
        text.cbegin(), text.cend(), std::back_inserter(result), [&isControl](QChar c) { return !isControl(c); });
    return result;
}

void CommandOutput::line(FILE* stream, const QString& text) const
{
    // The text is passed as the argument to %s, not as the format, so a % in a reply is printed as
    // it stands. The flush puts each line out at once, even when the stream is a pipe.
    std::fprintf(stream, "%s\n", printable(text).toLocal8Bit().constData());
    std::fflush(stream);
}

void CommandOutput::error(const QString& text, const QString& hint) const
{
    line(m_err, QStringLiteral("%1: %2").arg(ApplicationIdentity::command, text));
    if (!hint.isEmpty()) {
        line(m_err, hint);
    }
}

QString CommandOutput::helpHint()
{
    return tr("Try \"%1 --help\" for the options.").arg(ApplicationIdentity::command);
}

int CommandOutput::answer(
    const InstanceRequest& request, const RunningClient::Answer& answer, const QString& channelName) const
{
    // A Replied result without a reply is treated like no answer; unansweredText then gives its
    // fallback message for Replied.
    if (answer.result != RunningClient::Answer::Result::Replied || !answer.reply) {
        error(unansweredText(answer.result, channelName));
        return Failure;
    }
    return reply(request, *answer.reply);
}

int CommandOutput::reply(const InstanceRequest& request, const InstanceReply& reply) const
{
    switch (reply.outcome()) {
    case InstanceReply::Outcome::UnknownServer:
        // An unknown server exits with UsageError (2), like other mistakes on the command line,
        // and points to --list.
        error(reply.text(), tr("Try \"%1 --list\" for the servers.").arg(ApplicationIdentity::command));
        return UsageError;
    case InstanceReply::Outcome::Failed:
        error(reply.text());
        return Failure;
    case InstanceReply::Outcome::Done:
        break;
    }
    switch (request.command()) {
    case InstanceRequest::Command::List:
        if (reply.servers().empty()) {
            error(tr("No servers are known yet; sign in first"));
            return Failure;
        }
        for (const InstanceReply::Server& server : reply.servers()) {
            line(m_out, (server.selected ? QStringLiteral("* ") : QStringLiteral("  ")) + server.name);
        }
        return Success;
    case InstanceRequest::Command::Status:
        line(m_out, reply.text());
        // Exit 3 for not connected lets a script test the state: Success only when the reply says
        // connected.
        return reply.isConnected() ? Success : NotConnected;
    default:
        line(m_out, reply.text());
        return Success;
    }
}

int CommandOutput::excludedProcesses(const ExclusionReply& reply) const
{
    if (!reply.isDone()) {
        error(reply.problem());
        return Failure;
    }
    if (reply.processes().empty()) {
        line(m_out, tr("No applications run outside the tunnel"));
        return Success;
    }
    // Widths of what is printed: a name with control characters is shorter on the terminal.
    int pidWidth = 0;
    int nameWidth = 0;
    for (const ExcludedProcess& process : reply.processes()) {
        // Widths are those of the longest entries: process numbers 42 and 1234 give pidWidth 4, so
        // 42 prints as two spaces followed by 42.
        pidWidth = std::max(pidWidth, QString::number(process.pid).size());
        nameWidth = std::max(nameWidth, printable(process.name).size());
    }
    for (const ExcludedProcess& process : reply.processes()) {
        // Joined, not formatted: a name may hold "%1" itself.
        const QString name = printable(process.name);
        const QString command = printable(process.command);
        line(m_out,
            QString::number(process.pid).rightJustified(pidWidth) + QStringLiteral("  ")
                + (command.isEmpty() ? name : name.leftJustified(nameWidth) + QStringLiteral("  ") + command));
    }
    return Success;
}

QString CommandOutput::unansweredText(RunningClient::Answer::Result result, const QString& channelName)
{
    switch (result) {
    case RunningClient::Answer::Result::NotRunning:
        return tr("Lumenharbor is not running");
    case RunningClient::Answer::Result::CouldNotStart:
        return tr("Lumenharbor could not be started");
    case RunningClient::Answer::Result::RunningForAnotherUser:
        return tr("Lumenharbor is running for another user");
    case RunningClient::Answer::Result::ChannelTakenByAnotherUser:
        return tr("Another user's program listens at %1, where Lumenharbor expects its own; nothing was sent "
                  "to it")
            .arg(channelName);
    case RunningClient::Answer::Result::Refused:
        return tr("Lumenharbor refused the command");
    case RunningClient::Answer::Result::TimedOut:
        return tr("Lumenharbor did not answer in time");
    case RunningClient::Answer::Result::Replied:
        break;
    }
    // Reached for Replied and for any value outside the listed ones.
    return tr("Lumenharbor did not answer in time");
}
