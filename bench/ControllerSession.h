#pragma once

#include "ClientImpl.h"
#include "TemporarySettings.h"

#include "core/SettingsManager.h"
#include "models/EventsListModel.h"
#include "network/NetworkManager.h"

#include <QString>

#include <memory>
#include <sys/types.h>

class StandinProcess;

// The client's VPN controller with its whole layer chain, in a temporary settings store, signed in
// to the stand-in with the demo account as the application is before the user presses connect; for
// the benchmarks that time or repeat connects. Create it after the stand-in's variables are exported
// (the first network manager reads the CA file).
class ControllerSession {
public:
    ControllerSession();
    ~ControllerSession();
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;

    // Provisions this installation, signs in and fetches the server list.
    bool signIn(QString* problem);
    // Builds the controller for the daemon on that socket suffix and waits until it is ready.
    bool startController(const QString& daemonSuffix, uid_t daemonUid, QString* problem);

    SettingsManager& settings() { return *m_settings; }
    // The events list that the controller writes (kept for the whole run, as in the application).
    const EventsListModel& events() const { return m_events; }
    ClientImpl& controller() { return *m_controller; }

    // connectToVPN until the controller reports Connected: the seconds it took, or -1 on an error or
    // when it took longer than the time-out.
    double connect(int timeoutMs);
    // disconnectFromVPN until Idle; false on a time-out.
    bool disconnect(int timeoutMs);

private:
    TemporarySettings m_temporarySettings;
    NetworkManager m_network;
    std::unique_ptr<SettingsManager> m_settings;
    EventsListModel m_events;
    std::unique_ptr<ClientImpl> m_controller;
};
