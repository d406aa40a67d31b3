#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The installation's identity towards the service and its own daemon. The static values are fixed
// before main() runs and never change. A record of the class is this installation's registration
// with the platform API: the node identifier and status that provisioning returned.
class ProviderModel {
public:
    static const QString platform;
    static const QString subplatform;
    static const QString version;
    static const QString providerID;
    // Lower-case hex SHA-256 of the machine's unique id, so the raw id never leaves the machine.
    static const QString deviceID;

    static QString deviceIDFor(const QByteArray& machineUniqueId);

    // Empty when the node identifier or the status is empty; the status is kept in lower case.
    static std::optional<ProviderModel> create(const QString& nodeID, const QString& status);

    QVariant serialize() const;
    static std::optional<ProviderModel> deserialize(const QVariant& value);

    const QString& getNodeID() const { return m_nodeID; }
    const QString& getStatus() const { return m_status; }
    // The service enabled this installation ("enabled"; "disabled" is the other status it sends).
    bool isEnabled() const { return m_isEnabled; }

    bool operator==(const ProviderModel& other) const;
    bool operator!=(const ProviderModel& other) const { return !(*this == other); }

private:
    ProviderModel(const QString& nodeID, const QString& status);

    static const QString _nodeIDKey;
    static const QString _statusKey;

    QString m_nodeID;
    QString m_status;
    bool m_isEnabled;
};
