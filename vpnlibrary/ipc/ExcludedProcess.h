#pragma once

#include <QString>

#include <sys/types.h>

// One process that runs outside the tunnel, as the daemon lists it.
struct ExcludedProcess {
    pid_t pid = 0;
    // The kernel's short name of the program.
    QString name;
    // Its arguments joined by spaces; empty for a process that shows none.
    QString command;

    bool operator==(const ExcludedProcess& other) const
    {
        return pid == other.pid && name == other.name && command == other.command;
    }
};
