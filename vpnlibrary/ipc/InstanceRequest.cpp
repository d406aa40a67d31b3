/*
 * Converts instance-channel commands to and from QVariantMap messages through one table that pairs
 * each Command with its wire word, so fromMessage and toMessage read and write the same words. A
 * Connect request carries a server name, and a LocalNetworkAccess request carries a yes or no
 * under "allowed". fromMessage rejects a non-string or unknown command, and a LocalNetworkAccess
 * message without a bool. expectsReply marks the commands that are answered.
 */
#include "ipc/InstanceRequest.h"

#include <array>
#include <utility>

const QString InstanceRequest::commandKey = QStringLiteral("command");
const QString InstanceRequest::serverKey = QStringLiteral("server");
const QString InstanceRequest::allowedKey = QStringLiteral("allowed");

namespace {

// Both directions scan this table, and each word appears once. A pair left out would make
// fromMessage reject that word and toMessage write no command key.
const std::array<std::pair<InstanceRequest::Command, const char*>, 8> commandWords { {
    { InstanceRequest::Command::ShowWindow, "show_window" },
    { InstanceRequest::Command::SystemTrayIconAvailable, "system_tray_icon_available" },
    { InstanceRequest::Command::SystemTrayIconUnavailable, "system_tray_icon_unavailable" },
    { InstanceRequest::Command::Status, "status" },
    { InstanceRequest::Command::Connect, "connect" },
    { InstanceRequest::Command::Disconnect, "disconnect" },
    { InstanceRequest::Command::List, "list" },
    { InstanceRequest::Command::LocalNetworkAccess, "allow_lan" },
} };

} // namespace

// The server is kept only for Connect, so InstanceRequest(Command::Status, "x") has an empty
// server and toMessage writes no "server" key for it.
InstanceRequest::InstanceRequest(Command command, const QString& server)
    : m_command(command)
    , m_server(command == Command::Connect ? server : QString())
{
}

InstanceRequest InstanceRequest::localNetworkAccess(bool allowed)
{
    // The constructor cannot set m_allowed, which defaults to false, so it is set here after
    // construction.
    InstanceRequest request(Command::LocalNetworkAccess);
    request.m_allowed = allowed;
    return request;
}

std::optional<InstanceRequest> InstanceRequest::fromMessage(const QVariantMap& message)
{
    const QVariant command = message.value(commandKey);
    // A missing key gives an invalid QVariant, so both a missing command and a numeric one end
    // here with nothing.
    if (command.type() != QVariant::String) {
        return std::nullopt;
    }
    const QString word = command.toString();
    for (const auto& [value, text] : commandWords) {
        // This case is tested before the general branch below, which would otherwise build the
        // request without reading "allowed".
        if (word == QLatin1String(text) && value == Command::LocalNetworkAccess) {
            // A setting is changed only as asked: without a yes or a no there is no command.
            const QVariant allowed = message.value(allowedKey);
            if (allowed.type() != QVariant::Bool) {
                return std::nullopt;
            }
            return localNetworkAccess(allowed.toBool());
        }
        if (word == QLatin1String(text)) {
            const QVariant server = message.value(serverKey);
            // A non-string server becomes empty; for commands other than Connect the constructor
            // drops it anyway.
            return InstanceRequest(value, server.type() == QVariant::String ? server.toString() : QString());
        }
    }
    return std::nullopt;
}

QVariantMap InstanceRequest::toMessage() const
{
    QVariantMap message;
    for (const auto& [value, text] : commandWords) {
        if (value == m_command) {
            message.insert(commandKey, QString::fromLatin1(text));
        }
    }
    // An empty server is left out, and fromMessage reads a missing key as empty, so a round trip
    // keeps the value.
    if (!m_server.isEmpty()) {
        message.insert(serverKey, m_server);
    }
    if (m_command == Command::LocalNetworkAccess) {
        // Written only for this command, which is the only one whose parsing requires it.
        message.insert(allowedKey, m_allowed);
    }
    return message;
}

bool InstanceRequest::expectsReply() const
{
    // ShowWindow and the two tray commands are the only ones with no reply.
    return m_command == Command::Status || m_command == Command::Connect || m_command == Command::Disconnect
        || m_command == Command::List || m_command == Command::LocalNetworkAccess;
}
