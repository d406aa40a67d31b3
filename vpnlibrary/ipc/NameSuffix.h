#pragma once

#include <QString>

// The text appended to the names of the local sockets and of the single-instance guard, so that
// several clients and daemons (development runs, tests) work side by side without reaching the
// installed ones. The client takes it from LUMENHARBOR_NAME_SUFFIX; the daemon from its command line.
class NameSuffix {
public:
    static constexpr const char* variable = "LUMENHARBOR_NAME_SUFFIX";

    // Up to 64 letters, digits, '.', '_' and '-', never "..": the suffix becomes part of a path
    // under /tmp.
    static bool isValid(const QString& suffix);
    // The variable's value, or empty (the installation's names) when it is unset or not valid.
    static QString fromEnvironment();
};
