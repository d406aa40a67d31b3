#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One command over the instance channel, read once from its message: the hand-over and tray-probe
// commands, and the command line's questions to the running client, which expect a reply.
class InstanceRequest {
public:
    enum class Command {
        ShowWindow,
        SystemTrayIconAvailable,
        SystemTrayIconUnavailable,
        Status,
        Connect,
        Disconnect,
        List,
        // Turns local network access on or off.
        LocalNetworkAccess,
    };

    static const QString commandKey;
    static const QString serverKey;
    static const QString allowedKey;

    explicit InstanceRequest(Command command, const QString& server = QString());
    static InstanceRequest localNetworkAccess(bool allowed);

    // Nothing for a message without a known command, or without the value its command needs. Keys
    // other than the command's own are ignored.
    static std::optional<InstanceRequest> fromMessage(const QVariantMap& message);
    QVariantMap toMessage() const;

    Command command() const { return m_command; }
    // For Connect: the server's name as the user typed it; empty for the selected one.
    const QString& server() const { return m_server; }
    // For LocalNetworkAccess: the choice; false for every other command.
    bool allowed() const { return m_allowed; }
    // The command line's commands are answered before the connection closes.
    bool expectsReply() const;

private:
    Command m_command;
    QString m_server;
    bool m_allowed = false;
};
