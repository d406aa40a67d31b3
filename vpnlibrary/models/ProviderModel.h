#pragma once

#include <QString>

// The installation's identity towards the service and its own daemon. The static values are fixed
// before main() runs and never change.
class ProviderModel {
public:
    static const QString platform;
    static const QString subplatform;
    static const QString version;
    static const QString providerID;
    // Lower-case hex SHA-256 of the machine's unique id, so the raw id never leaves the machine.
    static const QString deviceID;

    static QString deviceIDFor(const QByteArray& machineUniqueId);
};
