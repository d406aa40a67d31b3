#pragma once

#include "ClientImpl.h"
#include "ConnectAttempt.h"
#include "ipc/InstanceReply.h"
#include "ipc/InstanceRequest.h"
#include "ipc/InstanceResponder.h"

#include <QObject>
#include <QString>

#include <optional>

class ConfigurationsModule;
class SettingsManager;

// Answers the command line's commands on the instance channel: the Home screen's status line, the
// account's servers, connecting or disconnecting as the Home screen's button would, and local
// network access turned on or off as the Account screen's switch would. Connect and
// disconnect reply once the connection has settled (or failed), not when they are asked.
class InstanceCommandHandler : public QObject {
    Q_OBJECT

public:
    // Bounds on how long a connect or disconnect may take before the reply says it did not happen.
    static constexpr int connectTimeoutMs = ConnectAttempt::timeoutMs;
    static constexpr int disconnectTimeoutMs = 30000;

    InstanceCommandHandler(
        ClientImpl* client, SettingsManager* settings, ConfigurationsModule* configurations, QObject* parent);

public slots:
    void handle(const InstanceRequest& request, InstanceResponder* responder);

private:
    void connectTo(const QString& server, InstanceResponder* responder);
    void disconnectFrom(InstanceResponder* responder);
    InstanceReply status() const;
    InstanceReply servers() const;
    InstanceReply localNetworkAccess() const;
    // The configuration the next connection uses: the selected one, else the first.
    std::optional<QString> selectedUid() const;

    ClientImpl* const m_client;
    SettingsManager* const m_settings;
    ConfigurationsModule* const m_configurations;
};
