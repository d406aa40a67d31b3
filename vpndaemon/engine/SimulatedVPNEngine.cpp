/*
 * Plays a tunnel with a state machine and two timers: each command sets the state, emits its first
 * signal and attaches one finish slot to the single-shot step timer, which sets the end state and
 * emits the closing signal StepMs later. While connected, the repeating statistics timer emits
 * random traffic.
 */
#include "engine/SimulatedVPNEngine.h"

#include "service/DaemonLog.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QRandomGenerator>
#include <QRegularExpression>

const QString SimulatedVPNEngine::rejectedPassword = QStringLiteral("wrong");

SimulatedVPNEngine::SimulatedVPNEngine(QObject* parent)
    : VPNEngine(parent)
{
    // Single-shot, so each armed step runs its finish slot once; the statistics timer repeats
    // until stopped.
    m_step.setSingleShot(true);
    m_step.setInterval(StepMs);
    m_statistics.setInterval(StatisticsIntervalMs);
    connect(&m_statistics, &QTimer::timeout, this, &SimulatedVPNEngine::reportStatistics);
}

QString SimulatedVPNEngine::firstRemote(const QString& configuration)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    for (const QString& line : configuration.split(QLatin1Char('\n'))) {
        const QStringList words = line.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
        if (words.size() >= 2 && words.first() == QLatin1String("remote")) {
            return words.at(1);
        }
    }
    return {};
}

void SimulatedVPNEngine::connectVPN(const OpenVPNConfigurationModel& configuration)
{
    // Any non-idle state refuses a second connect with a non-credential error; the running tunnel
    // and its uid stay untouched.
    if (m_state != State::Idle) {
        emit error(configuration.getUid(), tr("Another connection is active"), false);
        return;
    }
    m_uid = configuration.getUid();
    m_serverAddress = firstRemote(configuration.getConfiguration());
    // Checked before the remote, so the rejected password fails as a credential error even when no
    // server is named.
    if (configuration.getPassword() == rejectedPassword) {
        m_outcome = Outcome::AuthenticationFailure;
    } else if (m_serverAddress.isEmpty()) {
        m_outcome = Outcome::NoRemote;
    } else {
        m_outcome = Outcome::Connect;
    }
    // Names only: the configuration text and the credentials stay out of the log.
    qCInfo(lcEngine).noquote()
        << QStringLiteral("Simulated tunnel for '%1' (%2) is connecting").arg(configuration.getName(), m_uid);

    m_state = State::Connecting;
    emit connecting(m_uid);
    // Drops the finish slot an earlier call attached; without it, after a connect and then a
    // disconnect, the next timeout would run finishConnecting as well as finishDisconnecting.
    m_step.disconnect(this);
    connect(&m_step, &QTimer::timeout, this, &SimulatedVPNEngine::finishConnecting);
    m_step.start();
}

void SimulatedVPNEngine::finishConnecting()
{
    switch (m_outcome) {
    case Outcome::AuthenticationFailure:
        qCInfo(lcEngine).noquote() << QStringLiteral("Simulated tunnel for %1 rejected the credentials").arg(m_uid);
        // True marks a credential error; disconnected follows so listeners return to idle.
        emit error(m_uid, tr("Authentication failed"), true);
        m_state = State::Idle;
        emit disconnected(m_uid);
        return;
    case Outcome::NoRemote:
        emit error(m_uid, tr("The configuration names no server"), false);
        m_state = State::Idle;
        emit disconnected(m_uid);
        return;
    case Outcome::Connect:
        break;
    }
    m_state = State::Connected;
    qCInfo(lcEngine).noquote()
        << QStringLiteral("Simulated tunnel for %1 is up, server %2").arg(m_uid, m_serverAddress);
    emit information(m_uid, m_serverAddress);
    emit connected(m_uid);
    m_statistics.start();
}

void SimulatedVPNEngine::restore()
{
    if (m_state != State::Connected) {
        qCInfo(lcEngine).noquote() << QStringLiteral("No simulated tunnel is up to restore");
        return;
    }
    m_statistics.stop();
    m_state = State::Restoring;
    qCInfo(lcEngine).noquote() << QStringLiteral("Simulated tunnel for %1 is being restored").arg(m_uid);
    emit restoring(m_uid);
    m_step.disconnect(this);
    connect(&m_step, &QTimer::timeout, this, &SimulatedVPNEngine::finishRestoring);
    m_step.start();
}

void SimulatedVPNEngine::finishRestoring()
{
    m_state = State::Connected;
    qCInfo(lcEngine).noquote() << QStringLiteral("Simulated tunnel for %1 is back").arg(m_uid);
    emit restored(m_uid);
    m_statistics.start();
}

void SimulatedVPNEngine::reportStatistics()
{
    auto* random = QRandomGenerator::global();
    // bounded excludes its upper value: 20000 to 399999 bytes received and 5000 to 59999 sent per
    // report.
    emit statistics(m_uid, random->bounded(20000, 400000), random->bounded(5000, 60000));
}

void SimulatedVPNEngine::disconnectVPN()
{
    switch (m_state) {
    case State::Idle:
        // Answers even when idle, with the last uid, empty before any connect.
        emit disconnected(m_uid);
        return;
    case State::Disconnecting:
        // A repeated request while going down is ignored; the pending step still reports
        // disconnected once.
        return;
    case State::Connecting:
    case State::Connected:
    case State::Restoring:
        break;
    }
    // Cancels a pending finishConnecting or finishRestoring, so a tunnel taken down halfway never
    // reports connected or restored.
    stop();
    m_state = State::Disconnecting;
    qCInfo(lcEngine).noquote() << QStringLiteral("Simulated tunnel for %1 is disconnecting").arg(m_uid);
    emit disconnecting(m_uid);
    m_step.disconnect(this);
    connect(&m_step, &QTimer::timeout, this, &SimulatedVPNEngine::finishDisconnecting);
    m_step.start();
}

void SimulatedVPNEngine::finishDisconnecting()
{
    m_state = State::Idle;
    qCInfo(lcEngine).noquote() << QStringLiteral("Simulated tunnel for %1 is down").arg(m_uid);
    emit disconnected(m_uid);
}

// Nothing is filtered; only the counts are logged.
void SimulatedVPNEngine::enableKillSwitch(const QList<quint64>& processIDs, const QStringList& domains, uid_t)
{
    qCInfo(lcEngine).noquote() << QStringLiteral(
        "Simulated kill switch on: %1 processes and %2 hosts let through, nothing blocked")
                                      .arg(processIDs.size())
                                      .arg(domains.size());
}

void SimulatedVPNEngine::disableKillSwitch()
{
    qCInfo(lcEngine).noquote() << QStringLiteral("Simulated kill switch off");
}

void SimulatedVPNEngine::setLocalNetworkAccess(bool allowed)
{
    qCInfo(lcEngine).noquote() << (allowed ? QStringLiteral("Simulated local network access allowed")
                                           : QStringLiteral("Simulated local network access not allowed"));
}

void SimulatedVPNEngine::logout()
{
    if (m_state == State::Connecting || m_state == State::Connected || m_state == State::Restoring) {
        disconnectVPN();
    }
}

void SimulatedVPNEngine::clientGone()
{
    // No client, no tunnel: the next client finds the daemon idle, as its own state says.
    if (m_state != State::Idle) {
        qCInfo(lcEngine).noquote() << QStringLiteral("Client gone: simulated tunnel for %1 taken down").arg(m_uid);
    }
    // Resets without emitting any signal, unlike disconnectVPN.
    stop();
    m_state = State::Idle;
}

void SimulatedVPNEngine::stop()
{
    m_step.stop();
    m_statistics.stop();
}
