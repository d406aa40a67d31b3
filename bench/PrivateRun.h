#pragma once

#include <QStringList>

// The client and the daemon use fixed names under /tmp (the single-instance guard, the instance and
// daemon sockets) and log to /var/log. A benchmark runs itself again inside private mount and IPC
// namespaces with a fresh /tmp and /var/log (as root, or as a user in a user namespace), so it
// neither meets nor disturbs a client or daemon running on the machine, and leaves nothing behind.
namespace PrivateRun {

// True inside the private namespaces.
bool isPrivate();
// Runs `wrapper... <this program> <arguments>` privately in place of this process; returns (an exit
// code) only when that cannot be done.
int relaunch(int argc, char** argv, const QStringList& wrapper = {});

} // namespace PrivateRun
