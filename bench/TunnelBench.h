#pragma once

#include <QProcess>
#include <QString>

#include <memory>

class TunnelLab;

// What the connect benchmarks do in a TunnelLab: the daemon with its OpenVPN engine in the client
// namespace, and the bare openvpn program with the same configuration as the floor.
namespace TunnelBench {

// The daemon's socket directory in the lab (never the installed one).
QString socketDirectory(const TunnelLab& lab);

// lumenharbord in the client namespace on the socket suffix, once it says it has started; null
// (with the output on standard error) when it did not.
std::unique_ptr<QProcess> startDaemon(const TunnelLab& lab, const QString& suffix);

// The lab's client configuration for the bare program, credentials in a file of the lab's root-only
// directory; returns the configuration file's path.
QString writeBareConfiguration(const TunnelLab& lab);
// One start of the bare program to "Initialization Sequence Completed", in seconds; -1 when it did
// not connect. The program is stopped afterwards.
double bareConnect(const TunnelLab& lab, const QString& configurationFile);

} // namespace TunnelBench
