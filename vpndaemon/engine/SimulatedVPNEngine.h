#pragma once

#include "engine/VPNEngine.h"

#include <QTimer>

// A stand-in for the tunnel that needs no privileges: it walks through the states a real
// connection goes through, reports the first "remote" of the configuration as the server address
// and made-up traffic every second. The password "wrong" fails as a credential error would.
// restore() plays what a change of network does to a real tunnel that is up.
class SimulatedVPNEngine : public VPNEngine {
    Q_OBJECT

public:
    // Time between the steps of connecting and of disconnecting.
    static constexpr int StepMs = 300;
    static constexpr int StatisticsIntervalMs = 1000;
    // The password that the simulation rejects.
    static const QString rejectedPassword;

    explicit SimulatedVPNEngine(QObject* parent = nullptr);

    void connectVPN(const OpenVPNConfigurationModel& configuration) override;
    void disconnectVPN() override;
    void enableKillSwitch(const QList<quint64>& processIDs, const QStringList& domains, uid_t clientUser) override;
    void disableKillSwitch() override;
    void setLocalNetworkAccess(bool allowed) override;
    void logout() override;
    void clientGone() override;

    // A tunnel that is up is set up again: restoring, no traffic for a step, then restored. Does
    // nothing without a tunnel that is up.
    void restore();

    // The host of the first "remote" directive, empty if there is none.
    static QString firstRemote(const QString& configuration);

private:
    enum class State { Idle, Connecting, Connected, Restoring, Disconnecting };
    enum class Outcome { Connect, AuthenticationFailure, NoRemote };

    void finishConnecting();
    void finishDisconnecting();
    void finishRestoring();
    void reportStatistics();
    void stop();

    State m_state = State::Idle;
    Outcome m_outcome = Outcome::Connect;
    QString m_uid;
    QString m_serverAddress;
    QTimer m_step;
    QTimer m_statistics;
};
