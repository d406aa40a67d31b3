/*
 * Converts the running client's replies to and from message maps: an outcome word, a text, a
 * connected flag and an optional server list. fromMessage rejects the whole message when any field
 * has the wrong type or the outcome word is unknown. toMessage always writes every key, servers
 * included, so its output reads back equal under operator==.
 */
#include "ipc/InstanceReply.h"

#include <QVariantList>

#include <utility>

namespace {

const QString outcomeKey = QStringLiteral("outcome");
const QString textKey = QStringLiteral("text");
const QString connectedKey = QStringLiteral("connected");
const QString serversKey = QStringLiteral("servers");
const QString nameKey = QStringLiteral("name");
const QString selectedKey = QStringLiteral("selected");

const QString doneWord = QStringLiteral("done");
const QString failedWord = QStringLiteral("failed");
const QString unknownServerWord = QStringLiteral("unknown_server");

// Replies are built by this program, but the other end is another process: a value of the wrong
// type is a broken reply, not a default.
std::optional<QString> textValue(const QVariantMap& map, const QString& key)
{
    // A missing key yields an invalid QVariant, so a missing value fails just as a wrong type
    // does.
    const QVariant value = map.value(key);
    return value.type() == QVariant::String ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

InstanceReply::InstanceReply(Outcome outcome, const QString& text, bool connected, std::vector<Server> servers)
    : m_outcome(outcome)
    , m_text(text)
    , m_connected(connected)
    , m_servers(std::move(servers))
{
}

std::optional<InstanceReply> InstanceReply::fromMessage(const QVariantMap& message)
{
    const std::optional<QString> outcomeText = textValue(message, outcomeKey);
    const std::optional<QString> text = textValue(message, textKey);
    const QVariant connected = message.value(connectedKey);
    if (!outcomeText || !text || connected.type() != QVariant::Bool) {
        return std::nullopt;
    }
    Outcome outcome = Outcome::Done;
    if (*outcomeText == failedWord) {
        outcome = Outcome::Failed;
    } else if (*outcomeText == unknownServerWord) {
        outcome = Outcome::UnknownServer;
    } else if (*outcomeText != doneWord) {
        return std::nullopt;
    }
    std::vector<Server> servers;
    // A message without "servers" is accepted with an empty list, but one with a non-list value
    // there is not.
    if (message.contains(serversKey)) {
        const QVariant list = message.value(serversKey);
        if (list.type() != QVariant::List) {
            return std::nullopt;
        }
        for (const QVariant& entry : list.toList()) {
            // toMap() runs before the entry's type is checked, and the check in the condition
            // below still rejects any entry that is not itself a map.
            const QVariantMap server = entry.toMap();
            const std::optional<QString> name = textValue(server, nameKey);
            const QVariant selected = server.value(selectedKey);
            if (entry.type() != QVariant::Map || !name || selected.type() != QVariant::Bool) {
                return std::nullopt;
            }
            servers.push_back({ *name, selected.toBool() });
        }
    }
    return InstanceReply(outcome, *text, connected.toBool(), std::move(servers));
}

QVariantMap InstanceReply::toMessage() const
{
    QVariantList servers;
    for (const Server& server : m_servers) {
        servers.append(QVariantMap { { nameKey, server.name }, { selectedKey, server.selected } });
    }
    // Anything other than Done and Failed is written as the unknown-server word, matching the
    // three words fromMessage accepts.
    const QString outcome = m_outcome == Outcome::Done ? doneWord
        : m_outcome == Outcome::Failed                 ? failedWord
                                                       : unknownServerWord;
    return {
        { outcomeKey, outcome },
        { textKey, m_text },
        { connectedKey, m_connected },
        { serversKey, servers },
    };
}

bool InstanceReply::operator==(const InstanceReply& other) const
{
    // Servers are compared element by element in order, so the same servers in a different order
    // are unequal.
    return m_outcome == other.m_outcome && m_text == other.m_text && m_connected == other.m_connected
        && m_servers == other.m_servers;
}
