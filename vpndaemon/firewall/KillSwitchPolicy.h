#pragma once

#include "firewall/VPNEndpoint.h"
#include "system/IPAddress.h"

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <variant>

// A network interface's name as it may appear in a rule: the kernel's limit and no quoting
// characters.
class InterfaceName {
public:
    static std::optional<InterfaceName> parse(const QString& name);
    const QString& text() const { return m_text; }
    bool operator==(const InterfaceName& other) const { return m_text == other.m_text; }

private:
    explicit InterfaceName(QString text)
        : m_text(std::move(text))
    {
    }
    QString m_text;
};

// The service's API hosts, reachable while the kill switch blocks so that the client can still sign
// in and fetch its servers: their addresses, on TCP to the ports of the API URLs, for the client's
// user only. Without a user nothing is opened.
struct APIAllowance {
    QList<IPAddress> addresses;
    QList<quint16> ports;
    std::optional<uid_t> user;

    bool operator==(const APIAllowance& other) const
    {
        return addresses == other.addresses && ports == other.ports && user == other.user;
    }
};

// What the kill switch lets leave the machine in each state of the tunnel; everything else is
// dropped, whether the machine sends it or routes it for others (containers, virtual machines,
// namespaces). Each state holds exactly what its rules need.
class KillSwitchPolicy {
public:
    // Whether the machine may talk to its local network beside the tunnel, in every state: the
    // private and link-local ranges, and service discovery by multicast (mDNS, SSDP).
    enum class LocalNetwork { Blocked, Allowed };

    // No tunnel: loopback, DHCP, IPv6 neighbour discovery and the API hosts.
    struct Blocked {
        APIAllowance api;
        bool operator==(const Blocked& other) const { return api == other.api; }
    };
    // openvpn sets a tunnel up: the blocked policy and the servers, for openvpn (root) only.
    struct Connecting {
        APIAllowance api;
        QList<VPNEndpoint> servers;
        bool operator==(const Connecting& other) const { return api == other.api && servers == other.servers; }
    };
    // The tunnel is up: the connecting policy and everything by the tunnel's interface, forwarded
    // traffic included.
    struct Connected {
        APIAllowance api;
        QList<VPNEndpoint> servers;
        InterfaceName tunnel;
        bool operator==(const Connected& other) const
        {
            return api == other.api && servers == other.servers && tunnel == other.tunnel;
        }
    };
    using State = std::variant<Blocked, Connecting, Connected>;

    // `excludedSockets`: the match for the sockets of the applications the user runs outside the
    // tunnel (nftables' `socket cgroupv2`), whose traffic every state lets through.
    explicit KillSwitchPolicy(State state, LocalNetwork localNetwork = LocalNetwork::Blocked,
        std::optional<QString> excludedSockets = std::nullopt)
        : m_state(std::move(state))
        , m_localNetwork(localNetwork)
        , m_excludedSockets(std::move(excludedSockets))
    {
    }

    const State& state() const { return m_state; }
    LocalNetwork localNetwork() const { return m_localNetwork; }
    const std::optional<QString>& excludedSockets() const { return m_excludedSockets; }
    // The nftables commands that replace `table` with these rules in one transaction.
    QString ruleset(const QString& table) const;
    // Commands that remove `table` whether or not it exists, in the same transaction as what follows.
    static QString dropTable(const QString& table);
    // One line for the log.
    QString describe() const;

    bool operator==(const KillSwitchPolicy& other) const
    {
        return m_state == other.m_state && m_localNetwork == other.m_localNetwork
            && m_excludedSockets == other.m_excludedSockets;
    }
    bool operator!=(const KillSwitchPolicy& other) const { return !(*this == other); }

private:
    State m_state;
    LocalNetwork m_localNetwork;
    std::optional<QString> m_excludedSockets;
};
