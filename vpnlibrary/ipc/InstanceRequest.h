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
    };

    static const QString commandKey;
    static const QString serverKey;

    explicit InstanceRequest(Command command, const QString& server = QString());

    // Nothing for a message without a known command. Keys other than the command's own are ignored.
    static std::optional<InstanceRequest> fromMessage(const QVariantMap& message);
    QVariantMap toMessage() const;

    Command command() const { return m_command; }
    // For Connect: the server's name as the user typed it; empty for the selected one.
    const QString& server() const { return m_server; }
    // The command line's commands are answered before the connection closes.
    bool expectsReply() const;

private:
    Command m_command;
    QString m_server;
};
