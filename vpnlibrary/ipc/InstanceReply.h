#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// The running client's answer to a command of the command line.
class InstanceReply {
public:
    enum class Outcome {
        Done,
        Failed,
        // The command named a server the account does not have.
        UnknownServer,
    };

    struct Server {
        QString name;
        bool selected = false;
        bool operator==(const Server& other) const { return name == other.name && selected == other.selected; }
    };

    InstanceReply(Outcome outcome, const QString& text, bool connected, std::vector<Server> servers = {});

    // Nothing for a message that is not a reply.
    static std::optional<InstanceReply> fromMessage(const QVariantMap& message);
    QVariantMap toMessage() const;

    Outcome outcome() const { return m_outcome; }
    // The status line the Home screen shows, or what went wrong.
    const QString& text() const { return m_text; }
    bool isConnected() const { return m_connected; }
    // For List: the account's servers in the client's order.
    const std::vector<Server>& servers() const { return m_servers; }

    bool operator==(const InstanceReply& other) const;

private:
    Outcome m_outcome;
    QString m_text;
    bool m_connected;
    std::vector<Server> m_servers;
};
