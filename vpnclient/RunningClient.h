#pragma once

#include "ipc/InstanceReply.h"
#include "ipc/InstanceRequest.h"

#include <QString>

#include <optional>

// The command line's way to the running client: asks it one question over the instance channel,
// allowing as long as the command may take, and for a connect starts the client in the tray when
// none runs. Says who answered, or why nobody did; printing is the caller's.
class RunningClient {
public:
    // How long the client may take to answer a question, and to come up when a connect starts it.
    static constexpr int questionTimeoutMs = 5000;
    static constexpr int startTimeoutMs = 30000;

    struct Answer {
        enum class Result {
            Replied,
            NotRunning,
            // Nothing answered after starting the client.
            CouldNotStart,
            // The single client of the machine is another user's.
            RunningForAnotherUser,
            // Another user's process listens at this user's channel name; nothing was sent to it.
            ChannelTakenByAnotherUser,
            Refused,
            TimedOut,
        };
        Result result;
        std::optional<InstanceReply> reply;
    };

    // `clientProgram` is started for a connect when no client runs; empty starts nothing.
    RunningClient(const QString& nameSuffix, const QString& clientProgram);

    Answer ask(const InstanceRequest& request) const;
    // Where the channel is, for messages about it.
    QString channelName() const;

private:
    static int timeoutFor(const InstanceRequest& request);
    bool isHeldByAnotherUser() const;
    // Starts the client and asks again until it answers or the start time is up.
    Answer startAndAsk(const InstanceRequest& request) const;

    const QString m_nameSuffix;
    const QString m_clientProgram;
};
