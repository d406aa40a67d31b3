#pragma once

#include "firewall/VPNEndpoint.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <variant>

// One directive as openvpn reads it: the name without a leading "--", and its parameters unquoted.
struct OpenVPNDirective {
    QByteArray name;
    QByteArrayList parameters;

    // The line written for openvpn: parameters quoted where openvpn needs it, no line end.
    QByteArray line() const;
    bool operator==(const OpenVPNDirective& other) const
    {
        return name == other.name && parameters == other.parameters;
    }
};

// An inline block (`<ca>` … `</ca>`): its tag and its lines, without line ends.
struct OpenVPNInlineBlock {
    QByteArray tag;
    QByteArrayList lines;

    bool operator==(const OpenVPNInlineBlock& other) const { return tag == other.tag && lines == other.lines; }
};

// A configuration text as the directive filter accepted it, read once: the directives and inline
// blocks in their order. What openvpn is given is written from it, and what the daemon needs to
// know of the configuration (servers, device type, protocol) is taken from it, so that nothing is
// read from the client's text a second time with other rules.
class AcceptedConfiguration {
public:
    using Entry = std::variant<OpenVPNDirective, OpenVPNInlineBlock>;

    AcceptedConfiguration() = default;
    explicit AcceptedConfiguration(QList<Entry> entries);

    const QList<Entry>& entries() const { return m_entries; }
    // The directives only, in order.
    QList<OpenVPNDirective> directives() const;

    // The text written for openvpn: one directive a line, inline blocks as they were; it ends with a
    // line feed outside any block, so that more directives can follow.
    QString text() const;

    // The servers named by address (`remote`, with `port`/`rport` and `proto` for what a `remote`
    // line leaves out, the last one given winning, as openvpn reads them). Servers named by host
    // name are left to what openvpn reports once it has resolved them.
    QList<VPNEndpoint> endpoints() const;
    // The transport of a `remote` without its own protocol.
    VPNEndpoint::Transport transport() const;
    // "tap" when the configuration asks for a layer-2 device, "tun" otherwise (`dev-type` wins over
    // the name given to `dev`, as in openvpn).
    QString deviceType() const;

    bool operator==(const AcceptedConfiguration& other) const { return m_entries == other.m_entries; }
    bool operator!=(const AcceptedConfiguration& other) const { return !(*this == other); }

private:
    QList<Entry> m_entries;
};
