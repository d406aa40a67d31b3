/*
 * UDP is spelled "udp", and any other transport "tcp".
 */
#include "firewall/VPNEndpoint.h"

QString VPNEndpoint::nameOf(Transport transport)
{
    return transport == Transport::UDP ? QStringLiteral("udp") : QStringLiteral("tcp");
}
