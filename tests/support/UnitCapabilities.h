#pragma once

#include <QStringList>

// The capability bounding set of the daemon's systemd unit in the build tree, for tests that run
// the daemon with no more than the service manager would give it.
class UnitCapabilities {
public:
    // As setpriv names them ("+net_admin", …); empty if the unit cannot be read.
    static QStringList kept();
    // A command that runs a program as root with only those capabilities.
    static QStringList launcher();
};
