#pragma once

#include "ClientImpl.h"

#include <QObject>
#include <QString>

#include <optional>

class QTimer;

// One connect asked for on the command line: follows the controller until the connection to the
// named server is up (succeeded) or has failed (failed, with the reason). A client that is on
// another server leaves it first, and one that has just started waits for the daemon's first
// status, as the Home screen's button would. The controller passes through Idle between its steps
// (the account check, the connect request, the daemon), so only an Idle that lasts ends an attempt
// that has got going.
class ConnectAttempt : public QObject {
    Q_OBJECT

public:
    enum class State {
        // Not asked for yet: waiting for the controller to be idle, leaving another server.
        Preparing,
        // Asked for (or the controller was already on its way there); nothing active seen yet.
        Started,
        // The controller is working on it.
        Progressing,
        // Back to Idle after progress; ends unless the controller moves on within the settle time.
        Settling,
        Finished,
    };

    // Bounds on the whole attempt, and on an Idle in its course.
    static constexpr int timeoutMs = 60000;
    static constexpr int settleTimeMs = 3000;

    ConnectAttempt(ClientImpl* client, const QString& server, QObject* parent);

    // Takes the controller's present status as the first step.
    void start();
    State state() const { return m_state; }

signals:
    void succeeded();
    void failed(const QString& reason);

private slots:
    void onStatusChanged(ClientImpl::Status status);
    void onErrorOccurred(const QString& error);
    void onCustomError(const QString& title, const QString& message);
    void onSettleTimeout();
    void onTimeout();

private:
    void prepare(ClientImpl::Status status);
    // Without a failure the attempt succeeded.
    void finish(const std::optional<QString>& failure);

    ClientImpl* const m_client;
    const QString m_server;
    State m_state = State::Preparing;
    QTimer* const m_settleTimer;
    QTimer* const m_timeout;
};
