#include "firewall/VPNEndpoint.h"

std::optional<VPNEndpoint::Transport> VPNEndpoint::transportNamed(const QString& name)
{
    if (name == QLatin1String("udp")) {
        return Transport::UDP;
    }
    if (name == QLatin1String("tcp")) {
        return Transport::TCP;
    }
    return std::nullopt;
}

QString VPNEndpoint::nameOf(Transport transport)
{
    return transport == Transport::UDP ? QStringLiteral("udp") : QStringLiteral("tcp");
}
