#pragma once

#include <QString>
#include <QStringList>

// Signs the stand-in service's demo account in the way the client does (device provisioning, login,
// the server list) and stores the records in this process's per-user settings, which a client
// started afterwards with the same configuration directory finds signed in.
class StandinSignIn {
public:
    // Needs the stand-in's variables in the environment (StandinProcess::exportClientVariables).
    // The names of the account's servers in the service's order; empty with `error` set on failure.
    static QStringList signIn(QString* error);
};
