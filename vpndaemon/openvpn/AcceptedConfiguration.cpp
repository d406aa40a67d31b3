/*
 * Renders and inspects a configuration that has already been accepted. Directives and inline
 * blocks keep their accepted order; text() writes them back with parameters quoted again; and
 * endpoints, transport and deviceType scan only the directives, where a later directive overrides
 * an earlier one. The two helpers, for protocol names and port numbers, give nothing on
 * unrecognised input, so each caller keeps the default it already holds.
 */
#include "openvpn/AcceptedConfiguration.h"

#include "system/IPAddress.h"

#include <QRegularExpression>

namespace {

// The transport of an openvpn protocol name ("udp6", "tcp-client", …); nothing for anything else.
std::optional<VPNEndpoint::Transport> transport(const QByteArray& protocol)
{
    // A prefix match: "udp4" and "udp6" give UDP, and "tcp-client" and "tcp6-client" give TCP.
    if (protocol.startsWith("udp")) {
        return VPNEndpoint::Transport::UDP;
    }
    if (protocol.startsWith("tcp")) {
        return VPNEndpoint::Transport::TCP;
    }
    return std::nullopt;
}

std::optional<quint16> portNumber(const QByteArray& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // Empty text fails toUInt, so a parameter that is absent also gives nothing here; 0 and 70000
    // are refused.
    if (!ok || port == 0 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<quint16>(port);
}

// A parameter as openvpn reads it back: bare when it holds only plain characters, otherwise in
// double quotes with backslashes and quotes escaped.
QByteArray quoted(const QByteArray& parameter)
{
    // The pattern is compiled once and must cover the whole parameter. "AES-256-GCM" stays bare,
    // "my name" becomes "\"my name\"", a"b becomes "\"a\\\"b\"", and an empty parameter becomes
    // "\"\"".
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._:/@+=,!-]+")));
    if (plain.match(QString::fromUtf8(parameter)).hasMatch()) {
        return parameter;
    }
    QByteArray result("\"");
    for (const char c : parameter) {
        if (c == '\\' || c == '"') {
            result.append('\\');
        }
        result.append(c);
    }
    result.append('"');
    return result;
}

} // namespace

QByteArray OpenVPNDirective::line() const
{
    QByteArray result = name;
    for (const QByteArray& parameter : parameters) {
        result += ' ' + quoted(parameter);
    }
    return result;
}

AcceptedConfiguration::AcceptedConfiguration(QList<Entry> entries)
    : m_entries(std::move(entries))
{
}

QList<OpenVPNDirective> AcceptedConfiguration::directives() const
{
    QList<OpenVPNDirective> result;
    for (const Entry& entry : m_entries) {
        if (const auto* directive = std::get_if<OpenVPNDirective>(&entry)) {
            result << *directive;
        }
    }
    return result;
}

QString AcceptedConfiguration::text() const
{
    QByteArray text;
    for (const Entry& entry : m_entries) {
        if (const auto* directive = std::get_if<OpenVPNDirective>(&entry)) {
            text += directive->line() + '\n';
            continue;
        }
        // An entry that is not a directive can only be a block, since the variant has exactly two
        // alternatives.
        const auto& block = std::get<OpenVPNInlineBlock>(entry);
        text += '<' + block.tag + ">\n";
        for (const QByteArray& line : block.lines) {
            text += line + '\n';
        }
        text += "</" + block.tag + ">\n";
    }
    return QString::fromUtf8(text);
}

VPNEndpoint::Transport AcceptedConfiguration::transport() const
{
    // UDP when no proto is given; an unrecognised proto keeps the current value. "proto tcp"
    // followed by "proto udp6" gives UDP.
    VPNEndpoint::Transport result = VPNEndpoint::Transport::UDP;
    for (const OpenVPNDirective& directive : directives()) {
        if (directive.name == "proto" && !directive.parameters.isEmpty()) {
            result = ::transport(directive.parameters.first()).value_or(result);
        }
    }
    return result;
}

QList<VPNEndpoint> AcceptedConfiguration::endpoints() const
{
    // 1194 unless a port or rport with a valid number appears; both feed the same default, and the
    // last valid one wins.
    quint16 defaultPort = 1194;
    const VPNEndpoint::Transport defaultTransport = transport();
    const QList<OpenVPNDirective> all = directives();
    for (const OpenVPNDirective& directive : all) {
        if ((directive.name == "port" || directive.name == "rport") && !directive.parameters.isEmpty()) {
            defaultPort = portNumber(directive.parameters.first()).value_or(defaultPort);
        }
    }
    QList<VPNEndpoint> result;
    for (const OpenVPNDirective& directive : all) {
        if (directive.name != "remote" || directive.parameters.isEmpty()) {
            continue;
        }
        // Host names do not parse as addresses and are skipped here.
        const std::optional<IPAddress> address = IPAddress::parse(QString::fromUtf8(directive.parameters.at(0)));
        if (!address) {
            continue;
        }
        const VPNEndpoint endpoint { *address, portNumber(directive.parameters.value(1)).value_or(defaultPort),
            ::transport(directive.parameters.value(2)).value_or(defaultTransport) };
        // Duplicates are dropped, and the first occurrence keeps its place.
        if (!result.contains(endpoint)) {
            result << endpoint;
        }
    }
    return result;
}

QString AcceptedConfiguration::deviceType() const
{
    // A dev-type anywhere wins over dev, whatever their order: "dev tap0" followed by "dev-type
    // tun" gives "tun". A first parameter that does not start with "tap" counts as tun.
    QString fromName = QStringLiteral("tun");
    QString fromType;
    for (const OpenVPNDirective& directive : directives()) {
        if (directive.parameters.isEmpty()) {
            continue;
        }
        const bool isTap = directive.parameters.first().startsWith("tap");
        if (directive.name == "dev") {
            fromName = isTap ? QStringLiteral("tap") : QStringLiteral("tun");
        } else if (directive.name == "dev-type") {
            fromType = isTap ? QStringLiteral("tap") : QStringLiteral("tun");
        }
    }
    return fromType.isEmpty() ? fromName : fromType;
}
