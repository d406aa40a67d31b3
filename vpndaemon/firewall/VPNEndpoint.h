#pragma once

#include "system/IPAddress.h"

#include <QString>
#include <QtGlobal>

// An address, port and transport protocol the tunnel talks to, checked when it is made: only such
// values reach a rule.
struct VPNEndpoint {
    enum class Transport { UDP, TCP };

    IPAddress address;
    quint16 port;
    Transport transport;

    // "udp" or "tcp", as the rules spell them.
    static QString nameOf(Transport transport);

    bool operator==(const VPNEndpoint& other) const
    {
        return address == other.address && port == other.port && transport == other.transport;
    }
    bool operator!=(const VPNEndpoint& other) const { return !(*this == other); }
};
