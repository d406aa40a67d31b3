#pragma once

#include <QString>

// The names the client goes by: the name that settings and per-user log directories derive from,
// the organisation domain, the version, and the command a user types.
class ApplicationIdentity {
public:
    static const QString name;
    static const QString command;

    // Names this process; before the first log line, which picks its directory from the name.
    static void apply();
};
