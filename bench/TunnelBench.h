#pragma once

#include <QString>

class TunnelLab;

// The floor of the connect benchmarks in a TunnelLab: the bare openvpn program with the
// configuration the daemon gets (which runs as a LabDaemon).
namespace TunnelBench {

// The lab's client configuration for the bare program, followed by `extraLines`, credentials in a
// file of the lab's root-only directory; returns the configuration file's path.
QString writeBareConfiguration(const TunnelLab& lab, const QString& extraLines = {});
// One start of the bare program to "Initialization Sequence Completed", in seconds; -1 when it did
// not connect. The program is stopped afterwards.
double bareConnect(const TunnelLab& lab, const QString& configurationFile);

} // namespace TunnelBench
