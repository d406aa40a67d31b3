/*
 * Follows one request to connect to a named server through the client's status and error signals,
 * and ends it once with succeeded or failed. In Preparing it waits for the client to be idle,
 * leaving any other server first, then connects. Connected succeeds, an error fails, and a fall
 * back to idle after progress fails once the settle timer runs out. start must be called after
 * construction.
 */
#include "ConnectAttempt.h"

#include "modules/VPNModule.h"

#include <QTimer>

namespace {

bool isActive(ClientImpl::Status status)
{
    // Disconnecting and Cancelling count as active too, so they keep an attempt in Progressing.
    return status != ClientImpl::Status::Unavailable && status != ClientImpl::Status::Idle;
}

// A connection on its way up, up, or being restored.
bool isOn(ClientImpl::Status status)
{
    return status == ClientImpl::Status::Connecting || status == ClientImpl::Status::Connected
        || status == ClientImpl::Status::Reconnecting;
}

} // namespace

ConnectAttempt::ConnectAttempt(ClientImpl* client, const QString& server, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_server(server)
    , m_settleTimer(new QTimer(this))
    , m_timeout(new QTimer(this))
{
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(settleTimeMs);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(timeoutMs);
    connect(m_settleTimer, &QTimer::timeout, this, &ConnectAttempt::onSettleTimeout);
    connect(m_timeout, &QTimer::timeout, this, &ConnectAttempt::onTimeout);
    connect(m_client, &ClientImpl::statusChanged, this, &ConnectAttempt::onStatusChanged);
    connect(m_client, &ClientImpl::errorOccurred, this, &ConnectAttempt::onErrorOccurred);
    connect(m_client, &ClientImpl::showCustomError, this, &ConnectAttempt::onCustomError);
}

void ConnectAttempt::start()
{
    m_timeout->start();
    // The timeout starts before preparing, so it also covers waiting for the daemon and leaving
    // another server. The current status is fed in at once because an idle client sends no change
    // to wait for.
    onStatusChanged(m_client->getStatus());
}

void ConnectAttempt::prepare(ClientImpl::Status status)
{
    if (status == ClientImpl::Status::Idle) {
        // Settled and free: connect now. A client that has just started waits here for the
        // daemon's greeting, its first status.
        m_state = State::Started;
        m_client->connectToVPN();
        return;
    }
    if (isOn(status) && m_client->getConfigurationName() == m_server) {
        // Already on its way there (the automatic reconnection of a client that has just
        // started): follow it.
        m_state = State::Started;
        // Replays the status under Started: Connected finishes at once, and Connecting or
        // Reconnecting moves to Progressing.
        onStatusChanged(status);
        return;
    }
    if (isOn(status)) {
        // Another server is on: leave it first.
        m_client->disconnectFromVPN();
    }
}

void ConnectAttempt::onStatusChanged(ClientImpl::Status status)
{
    switch (m_state) {
    case State::Finished:
        return;
    case State::Preparing:
        prepare(status);
        return;
    case State::Started:
    case State::Progressing:
    case State::Settling:
        break;
    }
    // In Started an inactive status is ignored, since the client may still report Idle just after
    // connectToVPN. Only after some progress does a drop to Idle or Unavailable start the settle
    // timer, which a later active status stops again.
    if (status == ClientImpl::Status::Connected) {
        finish(std::nullopt);
    } else if (isActive(status)) {
        m_state = State::Progressing;
        m_settleTimer->stop();
    } else if (m_state != State::Started) {
        m_state = State::Settling;
        m_settleTimer->start();
    }
}

void ConnectAttempt::onErrorOccurred(const QString& error)
{
    // Errors while Preparing, such as from leaving another server, do not end the attempt.
    if (m_state != State::Preparing) {
        finish(error);
    }
}

void ConnectAttempt::onCustomError(const QString& title, const QString& message)
{
    if (m_state != State::Preparing) {
        finish(message.isEmpty() ? title : message);
    }
}

void ConnectAttempt::onSettleTimeout()
{
    finish(VPNModule::statusText(ClientImpl::Status::Idle, m_server));
}

void ConnectAttempt::onTimeout()
{
    finish(tr("The connection to %1 did not come up in time").arg(m_server));
}

void ConnectAttempt::finish(const std::optional<QString>& failure)
{
    // Guards against a second ending, such as a timeout after an error; the timers are stopped so
    // neither fires later.
    if (m_state == State::Finished) {
        return;
    }
    m_state = State::Finished;
    m_settleTimer->stop();
    m_timeout->stop();
    if (failure) {
        emit failed(*failure);
    } else {
        emit succeeded();
    }
}
