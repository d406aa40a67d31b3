/*
 * Sends one request to the running client and turns the channel's outcome into an Answer. The wait
 * allowed is the question timeout, plus the connect or disconnect bound for those two commands.
 * When nothing listens and the run guard is not another user's, a connect starts the client
 * program in the tray. It then asks again every quarter second until an outcome other than no
 * instance comes back, or the start time runs out. The guard being held by another user takes
 * precedence over every failure except a timeout.
 */
#include "RunningClient.h"

#include "InstanceCommandHandler.h"
#include "core/RunGuard.h"
#include "ipc/ApplicationController.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace {

using Result = RunningClient::Answer::Result;

// When another user holds the guard, NoInstance, Refused and AnotherUser all become
// RunningForAnotherUser; for example, Refused with the guard held elsewhere reads as
// RunningForAnotherUser.
RunningClient::Answer toAnswer(const ApplicationController::Exchange& exchange, bool heldByAnotherUser)
{
    switch (exchange.result) {
    case ApplicationController::Exchange::Result::Replied:
        return { Result::Replied, exchange.reply };
    case ApplicationController::Exchange::Result::NoInstance:
        return { heldByAnotherUser ? Result::RunningForAnotherUser : Result::NotRunning, std::nullopt };
    case ApplicationController::Exchange::Result::Refused:
        // The channel hears only its own user.
        return { heldByAnotherUser ? Result::RunningForAnotherUser : Result::Refused, std::nullopt };
    case ApplicationController::Exchange::Result::AnotherUser:
        return { heldByAnotherUser ? Result::RunningForAnotherUser : Result::ChannelTakenByAnotherUser, std::nullopt };
    case ApplicationController::Exchange::Result::TimedOut:
        break;
    }
    return { Result::TimedOut, std::nullopt };
}

} // namespace

RunningClient::RunningClient(const QString& nameSuffix, const QString& clientProgram)
    : m_nameSuffix(nameSuffix)
    , m_clientProgram(clientProgram)
{
}

QString RunningClient::channelName() const
{
    return ApplicationController::socketName(m_nameSuffix);
}

// For example, a connect may take 60000 + 5000 = 65000 ms: the handler's own bound plus the time
// for its reply to arrive.
int RunningClient::timeoutFor(const InstanceRequest& request)
{
    switch (request.command()) {
    case InstanceRequest::Command::Connect:
        return InstanceCommandHandler::connectTimeoutMs + questionTimeoutMs;
    case InstanceRequest::Command::Disconnect:
        return InstanceCommandHandler::disconnectTimeoutMs + questionTimeoutMs;
    default:
        return questionTimeoutMs;
    }
}

bool RunningClient::isHeldByAnotherUser() const
{
    // A fresh guard on the client's key, used only to ask who holds it.
    return RunGuard(RunGuard::clientKey(m_nameSuffix)).isHeldByAnotherUser();
}

RunningClient::Answer RunningClient::ask(const InstanceRequest& request) const
{
    const ApplicationController::Exchange exchange
        = ApplicationController::request(m_nameSuffix, request, timeoutFor(request));
    // A reply needs no guard lookup.
    if (exchange.result == ApplicationController::Exchange::Result::Replied) {
        return { Result::Replied, exchange.reply };
    }
    const bool heldByAnotherUser = isHeldByAnotherUser();
    // The client is started only for a connect, only when no instance answered and the guard is
    // not another user's, and only when a program was given.
    if (exchange.result == ApplicationController::Exchange::Result::NoInstance && !heldByAnotherUser
        && request.command() == InstanceRequest::Command::Connect && !m_clientProgram.isEmpty()) {
        return startAndAsk(request);
    }
    return toAnswer(exchange, heldByAnotherUser);
}

RunningClient::Answer RunningClient::startAndAsk(const InstanceRequest& request) const
{
    // In the tray, detached from this terminal; asked once it listens.
    QProcess client;
    client.setProgram(m_clientProgram);
    client.setArguments({ QStringLiteral("--tray") });
    client.setStandardInputFile(QProcess::nullDevice());
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    ApplicationController::Exchange exchange { ApplicationController::Exchange::Result::NoInstance, std::nullopt };
    // Each try first sleeps 250 ms and then asks with the full request timeout, so the last try
    // can run past startTimeoutMs by up to one exchange.
    if (client.startDetached()) {
        const QDeadlineTimer deadline(startTimeoutMs);
        while (exchange.result == ApplicationController::Exchange::Result::NoInstance && !deadline.hasExpired()) {
            QThread::msleep(250);
            exchange = ApplicationController::request(m_nameSuffix, request, timeoutFor(request));
        }
    }
    // Either the program did not start or nothing listened before the deadline.
    if (exchange.result == ApplicationController::Exchange::Result::NoInstance) {
        return { Result::CouldNotStart, std::nullopt };
    }
    // The guard is looked up only when the exchange brought no reply.
    return toAnswer(
        exchange, exchange.result != ApplicationController::Exchange::Result::Replied && isHeldByAnotherUser());
}
