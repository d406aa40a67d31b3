/*
 * Drives the VPN connection for the interface. It builds a fixed chain of VPN layers over a
 * connection to the daemon and talks only to the outermost layer, turning that layer's signals
 * into log lines, events-list entries and its own signals. connectToVPN() picks the selected or
 * the first available configuration from the settings. Status changes decide when connected and
 * disconnected are announced, and disable() blocks new connections and takes down the current one.
 * Traffic and connected time are added to the stored statistics with saturating counters; time
 * counts from a mark kept only while the tunnel is up.
 */
#include "ClientImpl.h"

#include "core/LoggerManager.h"
#include "core/SettingsManager.h"
#include "ipc/DaemonConnection.h"
#include "models/EventsListModel.h"
#include "vpn/AccountRequestVPNLayer.h"
#include "vpn/AutoConnectVPNLayer.h"
#include "vpn/ConnectRequestVPNLayer.h"
#include "vpn/DaemonVPNLayer.h"
#include "vpn/ProviderStatusVPNLayer.h"

#include <QTimer>

#include <limits>
#include <utility>

namespace {

// A connection that comes up after disable() is taken down after this delay.
constexpr int disabledDisconnectDelayMs = 100;

// Counters never wrap around to a small value.
quint64 saturatingAdd(quint64 value, quint64 first, quint64 second)
{
    // Each addition clamps instead of wrapping: with value = max - 5 and first = 10 the result is
    // max, and the second addition then stays at max.
    const quint64 max = std::numeric_limits<quint64>::max();
    value = first > max - value ? max : value + first;
    return second > max - value ? max : value + second;
}

LoggerManager* logger()
{
    return LoggerManager::instance();
}

} // namespace

ClientImpl::ClientImpl(const QString& nameSuffix, NetworkManager* networkManager, SettingsManager* settingsManager,
    EventsListModel* events, QObject* parent)
    : QObject(parent)
    , m_events(events)
    , m_networkManager(networkManager)
    , m_settingsManager(settingsManager)
    , m_clock(&QDateTime::currentDateTimeUtc)
{
    buildChain(new DaemonConnection(nameSuffix, this));
}

// Differs from the other constructor only by passing a daemon uid to the connection and by taking
// a clock in place of the current UTC time.
ClientImpl::ClientImpl(const QString& nameSuffix, uid_t daemonUid, NetworkManager* networkManager,
    SettingsManager* settingsManager, EventsListModel* events, QObject* parent, Clock clock)
    : QObject(parent)
    , m_events(events)
    , m_networkManager(networkManager)
    , m_settingsManager(settingsManager)
    , m_clock(std::move(clock))
{
    buildChain(new DaemonConnection(nameSuffix, daemonUid, this));
}

void ClientImpl::buildChain(DaemonConnection* daemonConnection)
{
    m_daemonConnection = daemonConnection;
    // The daemon connection going up or down clears the error latch, so the next application error
    // is shown again.
    connect(daemonConnection, &DaemonConnection::connectedChanged, this, [this] { m_errorLatch = false; });
    connect(daemonConnection, &DaemonConnection::vpnInformation, this, &ClientImpl::vpnInformation);
    connect(daemonConnection, &DaemonConnection::refusalChanged, this, &ClientImpl::daemonRefusalChanged);

    // Fixed order, innermost first: each layer wraps the one built before it.
    BaseVPNLayer* layer = new DaemonVPNLayer(daemonConnection, m_settingsManager, this);
    layer = new ProviderStatusVPNLayer(m_settingsManager, layer, this);
    auto* connectRequestLayer = new ConnectRequestVPNLayer(m_networkManager, m_settingsManager, layer, this);
    connect(connectRequestLayer, &ConnectRequestVPNLayer::showCustomError, this, &ClientImpl::onShowCustomError);
    auto* accountRequestLayer
        = new AccountRequestVPNLayer(m_networkManager, m_settingsManager, connectRequestLayer, this);
    connect(accountRequestLayer, &AccountRequestVPNLayer::accountIsInvalid, this, &ClientImpl::accountIsInvalid);
    // Only the outermost layer is kept; every request from this class goes to it, and every status
    // is read from it.
    m_topLayer = new AutoConnectVPNLayer(m_settingsManager, accountRequestLayer, this);

    connect(m_topLayer, &BaseVPNLayer::statusChanged, this, &ClientImpl::onStatusChanged);
    connect(m_topLayer, &BaseVPNLayer::applicationState, this, &ClientImpl::onApplicationState);
    connect(m_topLayer, &BaseVPNLayer::applicationError, this, &ClientImpl::onApplicationError);
    connect(m_topLayer, &BaseVPNLayer::vpnMessage, this, &ClientImpl::onVPNMessage);
    connect(m_topLayer, &BaseVPNLayer::vpnError, this, &ClientImpl::onVPNError);
    connect(m_topLayer, &BaseVPNLayer::vpnStatistics, this, &ClientImpl::onVPNStatistics);
    connect(m_topLayer, &BaseVPNLayer::abortConnection, this, &ClientImpl::onAbortConnection);
}

ClientImpl::Status ClientImpl::getStatus() const
{
    // A plain cast: the layer's status values and Status have to stay numerically the same.
    return static_cast<Status>(m_topLayer->getStatus());
}

QString ClientImpl::getDaemonRefusal() const
{
    return m_daemonConnection->refusal();
}

QString ClientImpl::getConfigurationName() const
{
    return m_topLayer->getName();
}

void ClientImpl::connectToVPN()
{
    if (m_disabled) {
        return;
    }
    // A user's connect attempt clears the latch, so its errors are shown even after earlier ones
    // were suppressed.
    m_errorLatch = false;
    const std::optional<AvailableConfigurationsListModel> available
        = m_settingsManager->fetchAvailableConfigurationsListModel();
    if (!available) {
        onApplicationError(tr("There is no active VPN configuration"));
        return;
    }
    std::optional<ConfigurationModel> configuration;
    const std::optional<SettingsModel> settings = m_settingsManager->fetchSettingsModel();
    // The selected configuration is used only while it is still among the available ones;
    // otherwise, or with no selection, the first one is taken, and an empty list gives the same
    // error as no list.
    if (settings && settings->getSelectedConfiguration()) {
        configuration = available->find(*settings->getSelectedConfiguration());
    }
    if (!configuration) {
        configuration = available->first();
    }
    if (!configuration) {
        onApplicationError(tr("There is no active VPN configuration"));
        return;
    }
    m_topLayer->connectToVPN(available->getAccount(), *configuration);
}

void ClientImpl::disconnectFromVPN()
{
    m_topLayer->disconnectFromVPN();
}

void ClientImpl::login()
{
    // Without a daemon connection the login is dropped, not queued.
    if (m_daemonConnection->isConnected()) {
        m_daemonConnection->sendLogin();
    }
}

void ClientImpl::logout()
{
    if (m_daemonConnection->isConnected()) {
        m_daemonConnection->sendLogout();
    }
    // The outermost layer removes the VPN whether or not the daemon is reachable.
    m_topLayer->removeVPN();
}

void ClientImpl::disable()
{
    if (m_disabled) {
        return;
    }
    m_disabled = true;
    // Only a connection already announced as connected is taken down here; one still connecting is
    // taken down when it reaches Connected, in onStatusChanged().
    if (m_wasConnected) {
        disconnectFromVPN();
    }
    emit disabledChanged();
}

bool ClientImpl::isUp(Status status)
{
    return status == Connected || status == Reconnecting;
}

bool ClientImpl::isUnderWay(Status status)
{
    return status == Connecting || isUp(status);
}

void ClientImpl::onStatusChanged()
{
    const Status status = getStatus();
    const Status last = std::exchange(m_lastStatus, status);
    emit statusChanged(status, getConfigurationName());
    // A tunnel back from a restore is the connection that was announced already: the modules'
    // connected hooks do not run again.
    if (status == Connected && last != Reconnecting) {
        m_wasConnected = true;
        emit vpnConnected(getConfigurationName());
        if (m_disabled) {
            // Deferred through the event loop, so the disconnect does not start inside the layer's
            // own statusChanged emission.
            QTimer::singleShot(disabledDisconnectDelayMs, this, &ClientImpl::disconnectFromVPN);
        }
    } else if (status == Idle && m_wasConnected) {
        m_wasConnected = false;
        emit vpnDisconnected(getConfigurationName());
    }
    // The mark is valid exactly while the status is Connected or Reconnecting: set on the first up
    // status and kept across a switch between the two, so a restore does not restart the time
    // count.
    if (!isUp(status)) {
        m_statisticsMark = QDateTime();
    } else if (!m_statisticsMark.isValid()) {
        m_statisticsMark = m_clock();
    }
}

void ClientImpl::onAbortConnection()
{
    // The error that comes with an abort has usually taken the connection down already; a second
    // disconnect would reach the daemon again and rewrite the settings record once more.
    if (isUnderWay(getStatus())) {
        disconnectFromVPN();
    }
}

void ClientImpl::onApplicationState(const QString& state)
{
    logger()->logApplicationState(state);
    m_events->result(state);
}

void ClientImpl::onApplicationError(const QString& error)
{
    logger()->logApplicationError(error);
    if (m_errorLatch) {
        return;
    }
    // The latch is armed only while the daemon is unreachable; further application errors are then
    // logged but not shown until the daemon connection changes or a new connect is asked for. With
    // the daemon up, every error is shown.
    m_errorLatch = !m_daemonConnection->isConnected();
    m_events->error(error);
    emit errorOccurred(error, false);
    if (isUnderWay(getStatus())) {
        disconnectFromVPN();
    }
}

void ClientImpl::onVPNMessage(const QString& message)
{
    logger()->logOpenVPNNotification(message);
    m_events->message(message);
}

void ClientImpl::onVPNError(const QString& error, bool isAuth)
{
    logger()->logOpenVPNError(error);
    // VPN errors are never latched; each one reaches the events list and the signal.
    m_events->error(error);
    emit errorOccurred(error, isAuth);
}

void ClientImpl::onShowCustomError(
    const QString& title, const QString& message, const QStringList& titles, const QStringList& actions)
{
    // The events list gets a generic line, while the custom title, message and actions go only to
    // the signal.
    m_events->error(tr("Connection interrupted"));
    emit showCustomError(title, message, titles, actions);
}

void ClientImpl::onVPNStatistics(qulonglong recvDelta, qulonglong sentDelta)
{
    const std::optional<VPNStatisticsModel> statistics = m_settingsManager->fetchVPNStatisticsModel();
    // With no stored statistics record nothing is counted, and these deltas are dropped.
    if (!statistics) {
        return;
    }
    std::optional<VPNStatisticsEntryModel> data;
    // Received and sent bytes add into one accumulator; limit and usage are copied unchanged.
    if (const auto& old = statistics->getData()) {
        data = VPNStatisticsEntryModel::create(
            old->getLimit(), old->getUsage(), saturatingAdd(old->getAccumulator(), recvDelta, sentDelta));
    }
    std::optional<VPNStatisticsEntryModel> time = statistics->getTime();
    // Only the time of a connection that is up counts (a restore included); the mark is null in
    // every other status. It moves on by the whole seconds counted, so that the fractions of
    // frequent reports are not lost.
    if (time && m_statisticsMark.isValid()) {
        // Whole seconds only: a mark at 10.0 s and a report at 12.7 s count 2 s and move the mark
        // to 12.0 s, so the 0.7 s carries into the next report; a clock behind the mark counts
        // zero.
        const qint64 seconds = qMax<qint64>(0, m_statisticsMark.secsTo(m_clock()));
        m_statisticsMark = m_statisticsMark.addSecs(seconds);
        time = VPNStatisticsEntryModel::create(
            time->getLimit(), time->getUsage(), saturatingAdd(time->getAccumulator(), quint64(seconds), 0));
    }
    // The record is written back on every report, even when neither entry changed.
    m_settingsManager->storeVPNStatisticsModel(VPNStatisticsModel::create(time, data));
}
