#include "openvpn/OpenVPNEngine.h"

#include "core/LoggerManager.h"
#include "openvpn/OpenVPNDirectiveFilter.h"
#include "service/DaemonLog.h"
#include "system/IPAddress.h"
#include "system/PrivateDirectory.h"
#include "system/PrivateFile.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString OpenVPNEngine::tunnelInterface = QStringLiteral("lumenharbor0");
const QString OpenVPNEngine::tapInterface = QStringLiteral("lumenharbor1");

namespace {

const QString configurationFileName = QStringLiteral("openvpn.conf");
const QString managementSocketName = QStringLiteral("management.sock");
const QString dnsStateFileName = QStringLiteral("dns-state.json");

// What a client or openvpn chose, as it may appear in a log line.
QString peer(const QString& text)
{
    return LoggerManager::peerText(text);
}

// Removes what an earlier daemon left in the run directory: above all the configuration with its
// inline keys, which a daemon killed with SIGKILL never removed. Only in a directory of the
// daemon's own, never through a link.
void removeLeftovers(const QString& runDirectory, const QStringList& names)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(runDirectory).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid()) {
        return;
    }
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(QDir(runDirectory).filePath(name));
        if (::unlink(path.constData()) == 0) {
            qCInfo(lcOpenVPN).noquote()
                << QStringLiteral("Removed %1, left in %2 by an earlier run").arg(name, runDirectory);
        }
    }
}

// openvpn goes when the daemon goes, even when the daemon cannot say so (a crash, SIGKILL): a
// tunnel nobody watches would keep routing and resolving on its own.
class OpenVPNProcess : public QProcess {
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

void wipe(QString& secret)
{
    secret.fill(QLatin1Char('\0'));
    secret.clear();
}

} // namespace

OpenVPNEngine::OpenVPNEngine(Settings settings, QObject* parent)
    : VPNEngine(parent)
    , m_settings(std::move(settings))
    // A resolver file rewritten by a daemon that crashed stays rewritten across a reboot: its undo
    // must outlive /run.
    , m_dns(m_settings.resolverFile, QDir(m_settings.stateDirectory).filePath(dnsStateFileName))
    , m_killSwitch(m_settings.stateDirectory, m_settings.killSwitchTable)
{
    connect(&m_killSwitch, &KillSwitchController::error, this,
        [this](const QString& text) { emit error(m_uid, text, false); });
    connect(&m_killSwitch, &KillSwitchController::message, this,
        [this](const QString& text) { emit message(m_uid, text); });
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(StopTimeoutMs);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn did not stop in time; killed");
            m_process->kill();
        }
    });
    connect(&m_network, &NetworkPathMonitor::pathLost, this, &OpenVPNEngine::onPathLost);
    connect(&m_network, &NetworkPathMonitor::pathChanged, this, &OpenVPNEngine::onPathChanged);
    connect(&m_sleep, &SleepMonitor::aboutToSleep, this, &OpenVPNEngine::onAboutToSleep);
    connect(&m_sleep, &SleepMonitor::resumed, this, &OpenVPNEngine::onResumed);
    QString sleepProblem;
    if (!m_sleep.start(&sleepProblem)) {
        qCInfo(lcNetwork).noquote() << QStringLiteral("Sleep: %1").arg(sleepProblem);
    }
    removeLeftovers(m_settings.runDirectory, { configurationFileName, managementSocketName });
    // Resolvers of a tunnel whose daemon did not stop cleanly would point at a server that is gone.
    const QString recovered = m_dns.recover();
    if (!recovered.isEmpty()) {
        qCInfo(lcDNS).noquote() << QStringLiteral("DNS: %1").arg(recovered);
    }
    m_killSwitch.setExcludedSockets(m_settings.excludedSockets);
    m_killSwitch.restore();
}

OpenVPNEngine::~OpenVPNEngine()
{
    // Nobody listens any more; what matters is that the tunnel and its resolvers go.
    blockSignals(true);
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        if (!m_management || !m_management->requestExit()) {
            m_process->terminate();
        }
        if (!m_process->waitForFinished(StopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished();
        }
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn stopped with the daemon");
    }
    const QString restored = m_dns.restore();
    if (!restored.isEmpty()) {
        qCInfo(lcDNS).noquote() << QStringLiteral("DNS: %1").arg(restored);
    }
    // openvpn is gone: no server or interface stays open in the table that outlives the daemon.
    m_killSwitch.tunnelDown();
    removeConfiguration();
    wipe(m_username);
    wipe(m_password);
}

QString OpenVPNEngine::daemonDirectives(
    const QString& deviceType, const QString& managementSocket, bool withCredentials)
{
    // Later directives win over earlier ones, so these hold whatever the client's lines said.
    QString text = QStringLiteral("\n# Added by lumenharbord.\n");
    text += QStringLiteral("dev-type %1\ndev %2\n")
                .arg(deviceType, deviceType == QLatin1String("tap") ? tapInterface : tunnelInterface);
    text += QStringLiteral("management %1 unix\n").arg(managementSocket);
    // management-up-down: the environment openvpn reports once the tunnel is up says which DNS
    // options it accepted.
    text += QStringLiteral("management-client\nmanagement-hold\nmanagement-query-passwords\nmanagement-up-down\n");
    if (withCredentials) {
        text += QStringLiteral("auth-user-pass\n");
    }
    text += QStringLiteral("auth-retry interact\nauth-nocache\nscript-security 1\nverb 3\n");
    // A restart keeps the server's address: while the tunnel is being restored its resolvers are out
    // of reach (and the LAN's are blocked by the kill switch), so the name could not be looked up.
    text += QStringLiteral("persist-remote-ip\n");
    return text;
}

bool OpenVPNEngine::prepareRunDirectory(QString* problem)
{
    // The configuration holds keys.
    return PrivateDirectory::prepare(m_settings.runDirectory, problem);
}

PrivateFile OpenVPNEngine::configurationFile() const
{
    // It holds keys: root-only, like everything in the run directory.
    return PrivateFile(QDir(m_settings.runDirectory).filePath(configurationFileName));
}

bool OpenVPNEngine::writeConfiguration(const QString& text, QString* problem)
{
    return configurationFile().write(text.toUtf8(), problem);
}

void OpenVPNEngine::removeConfiguration()
{
    QString problem;
    if (!configurationFile().remove(&problem)) {
        qCWarning(lcOpenVPN).noquote() << problem;
    }
}

void OpenVPNEngine::refuse(const QString& uid, const QString& text, bool isAuthError)
{
    emit error(uid, text, isAuthError);
    emit disconnected(uid);
}

void OpenVPNEngine::connectVPN(const OpenVPNConfigurationModel& configuration)
{
    const QString uid = configuration.getUid();
    if (m_state != State::Idle) {
        emit error(uid, tr("Another connection is active"), false);
        return;
    }
    QString refusal;
    const std::optional<AcceptedConfiguration> filtered
        = OpenVPNDirectiveFilter::filter(configuration.getConfiguration(), &refusal);
    if (!filtered) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Configuration for %1 refused: %2").arg(peer(uid), refusal);
        refuse(uid, QCoreApplication::translate("DaemonEndpoint", "Configuration is invalid"), false);
        return;
    }
    const QString username = configuration.getUsername().value_or(QString());
    const QString password = configuration.getPassword().value_or(QString());
    // openvpn must read each of them back as one parameter of one command: a line break, or a line
    // longer than its buffer, would let the rest pass for a command of its own. Not the server's
    // refusal, so not an authentication error.
    if (!OpenVPNManagement::isSendableCredential(username) || !OpenVPNManagement::isSendableCredential(password)) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral(
            "Credentials for %1 refused: longer than %2 bytes or holding a control character")
                                           .arg(peer(uid))
                                           .arg(OpenVPNManagement::maximumParameterBytes);
        refuse(uid, tr("The user name or password is too long or holds a character that cannot be used"), false);
        return;
    }

    QString problem;
    const QString socketPath = QDir(m_settings.runDirectory).filePath(managementSocketName);
    const QString type = filtered->deviceType();
    const bool withCredentials = !username.isEmpty() || !password.isEmpty();
    if (!prepareRunDirectory(&problem)
        || !writeConfiguration(filtered->text() + daemonDirectives(type, socketPath, withCredentials), &problem)) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Cannot start openvpn for %1: %2").arg(peer(uid), problem);
        refuse(uid, tr("The VPN connection cannot be prepared"), false);
        return;
    }

    m_uid = uid;
    m_username = username;
    m_password = password;
    m_configuration = *filtered;
    m_interface = type == QLatin1String("tap") ? tapInterface : tunnelInterface;
    m_errorReported = false;
    m_lastReceived = 0;
    m_lastSent = 0;
    m_pushedDNS = {};
    m_restoring = false;
    m_pathLost = false;
    m_sleeping = false;
    m_held = false;

    m_management = new OpenVPNManagement(this);
    if (!m_management->listen(socketPath)) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Cannot listen on %1").arg(socketPath);
        delete m_management;
        m_management = nullptr;
        wipe(m_username);
        wipe(m_password);
        refuse(uid, tr("The VPN connection cannot be prepared"), false);
        return;
    }
    connect(m_management, &OpenVPNManagement::stateChanged, this, &OpenVPNEngine::onStateChanged);
    connect(m_management, &OpenVPNManagement::byteCount, this, &OpenVPNEngine::onByteCount);
    connect(m_management, &OpenVPNManagement::credentialsRequested, this, &OpenVPNEngine::onCredentialsRequested);
    connect(m_management, &OpenVPNManagement::authenticationFailed, this, &OpenVPNEngine::onAuthenticationFailed);
    connect(m_management, &OpenVPNManagement::otherPasswordRequested, this, [this](const QString& type) {
        qCInfo(lcOpenVPN).noquote()
            << QStringLiteral("openvpn asks for the '%1' password, which the daemon does not have").arg(peer(type));
        m_errorReported = true;
        emit error(m_uid, tr("The configuration needs a password that the client did not send"), false);
        stopAfterError();
    });
    connect(m_management, &OpenVPNManagement::logLine, this, &OpenVPNEngine::onLogLine);
    connect(
        m_management, &OpenVPNManagement::tunnelUp, this, [this](const QList<QPair<QString, QString>>& environment) {
            m_pushedDNS = DNSSettings::fromOpenVPNEnvironment(environment);
        });
    connect(m_management, &OpenVPNManagement::commandFailed, this, &OpenVPNEngine::onCommandFailed);
    connect(m_management, &OpenVPNManagement::holdRequested, this, &OpenVPNEngine::onHoldRequested);
    connect(m_management, &OpenVPNManagement::fatal, this, [](const QString& text) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn: fatal error: %1").arg(peer(text));
    });

    m_state = State::Connecting;
    qCInfo(lcOpenVPN).noquote()
        << QStringLiteral("Tunnel for '%1' (%2) is connecting").arg(peer(configuration.getName()), peer(m_uid));
    emit connecting(m_uid);
    m_killSwitch.tunnelConnecting(m_configuration.endpoints());

    m_process = std::make_unique<OpenVPNProcess>();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(m_settings.runDirectory);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Its log comes over the management interface; what it prints is not kept anywhere.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        &OpenVPNEngine::onProcessFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &OpenVPNEngine::onProcessError);
    m_process->start(m_settings.program, { QStringLiteral("--config"), configurationFile().path() });
}

void OpenVPNEngine::onProcessError(QProcess::ProcessError processError)
{
    if (processError != QProcess::FailedToStart) {
        return;
    }
    qCInfo(lcOpenVPN).noquote()
        << QStringLiteral("%1 cannot be started: %2").arg(m_settings.program, m_process->errorString());
    if (!m_errorReported) {
        m_errorReported = true;
        emit error(m_uid, tr("The OpenVPN program (%1) cannot be started").arg(m_settings.program), false);
    }
    finish();
}

void OpenVPNEngine::onCommandFailed()
{
    if (m_state != State::Connecting && m_state != State::Connected) {
        return;
    }
    // Every command the daemon sends is needed for the tunnel to work as promised; one that failed
    // would otherwise leave the attempt waiting for ever.
    qCInfo(lcOpenVPN).noquote()
        << QStringLiteral("openvpn refused a command of the daemon for %1; the attempt ends").arg(peer(m_uid));
    m_errorReported = true;
    emit error(m_uid, tr("OpenVPN refused a command of the daemon"), false);
    stopAfterError();
}

void OpenVPNEngine::onCredentialsRequested()
{
    // After a refusal openvpn asks again (auth-retry interact); the same answer would fail again.
    if (m_state != State::Connecting && m_state != State::Connected) {
        return;
    }
    qCInfo(lcOpenVPN).noquote() << QStringLiteral(
        "openvpn asks for the credentials of %1; sent over the management interface")
                                       .arg(peer(m_uid));
    m_management->sendCredentials(m_username, m_password);
}

void OpenVPNEngine::onAuthenticationFailed()
{
    qCInfo(lcOpenVPN).noquote() << QStringLiteral("The server refused the credentials for %1").arg(peer(m_uid));
    m_errorReported = true;
    emit error(m_uid, tr("Authentication failed"), true);
    // openvpn would wait for new credentials (auth-retry interact); the client asks the user instead.
    stopAfterError();
}

void OpenVPNEngine::onStateChanged(const OpenVPNManagement::State& state)
{
    qCInfo(lcOpenVPN).noquote()
        << QStringLiteral("openvpn state of %1: %2 %3").arg(peer(m_uid), peer(state.name), peer(state.description));
    if (m_state == State::Disconnecting || m_state == State::Idle) {
        return;
    }
    const QString stateMessage = state.description.isEmpty()
        ? tr("OpenVPN: %1").arg(state.name)
        : tr("OpenVPN: %1 (%2)").arg(state.name, state.description);
    // Every frame costs two key derivations: the one for CONNECTED follows VPN_CONNECTED instead of
    // delaying it.
    if (state.name != QLatin1String("CONNECTED")) {
        emit message(m_uid, stateMessage);
    }
    if (state.name != QLatin1String("CONNECTED")) {
        // openvpn sets the tunnel up again on its own (keep-alive, TLS error) or because the daemon
        // asked it to.
        static const QStringList restoringStates { QStringLiteral("RECONNECTING"), QStringLiteral("WAIT"),
            QStringLiteral("AUTH"), QStringLiteral("GET_CONFIG"), QStringLiteral("ASSIGN_IP"),
            QStringLiteral("TCP_CONNECT"), QStringLiteral("RESOLVE"), QStringLiteral("ADD_ROUTES") };
        if (m_state == State::Connected && restoringStates.contains(state.name)) {
            beginRestoring(stateMessage);
        }
        return;
    }
    if (state.description != QLatin1String("SUCCESS")) {
        emit message(m_uid, stateMessage);
        m_errorReported = true;
        emit error(m_uid, tr("The tunnel could not be set up completely"), false);
        stopAfterError();
        return;
    }

    const std::optional<IPAddress> remote = IPAddress::parse(state.remoteAddress);
    bool portOk = false;
    const quint16 port = state.remotePort.toUShort(&portOk);
    if (remote && portOk && port != 0) {
        VPNEndpoint::Transport transport = m_configuration.transport();
        for (const VPNEndpoint& endpoint : m_configuration.endpoints()) {
            if (endpoint.address == *remote && endpoint.port == port) {
                transport = endpoint.transport;
            }
        }
        m_killSwitch.addServer({ *remote, port, transport });
    }
    // The way to the server is where the excluded applications' traffic leaves as well.
    watchNetwork(remote);
    if (const std::optional<InterfaceName> tunnel = InterfaceName::parse(m_interface)) {
        std::optional<OutsideTunnelRoutes::WayOut> wayOut;
        if (const std::optional<NetworkPathMonitor::Path> path = m_network.currentPath(); path && remote) {
            wayOut = OutsideTunnelRoutes::WayOut { remote->isIPv4() ? AF_INET : AF_INET6, path->interfaceIndex,
                path->gateway };
        }
        m_killSwitch.tunnelConnected(*tunnel, wayOut);
    }

    // Applied when openvpn (re)made the tunnel's interface. Through a restore the resolvers stay in
    // place until then.
    if (!m_pushedDNS.isEmpty()) {
        QString problem;
        if (const std::optional<QString> applied = m_dns.apply(m_interface, std::exchange(m_pushedDNS, {}), &problem)) {
            qCInfo(lcDNS).noquote() << QStringLiteral("DNS: %1").arg(*applied);
        } else {
            qCWarning(lcDNS).noquote() << QStringLiteral("DNS: not applied: %1").arg(problem);
            emit message(m_uid, tr("The DNS servers of the VPN could not be put in place"));
        }
    }
    const bool first = m_state == State::Connecting;
    m_state = State::Connected;
    emit information(m_uid, remote ? remote->text() : state.remoteAddress);
    if (first) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Tunnel for %1 is up on %2, server %3")
                                           .arg(peer(m_uid), m_interface, peer(state.remoteAddress));
        emit connected(m_uid);
    } else if (m_restoring) {
        m_restoring = false;
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Tunnel for %1 is back on %2, server %3")
                                           .arg(peer(m_uid), m_interface, peer(state.remoteAddress));
        emit restored(m_uid);
    }
    emit message(m_uid, stateMessage);
}

void OpenVPNEngine::onByteCount(quint64 received, quint64 sent)
{
    // A restart inside openvpn starts its counters again.
    const quint64 receivedDelta = received >= m_lastReceived ? received - m_lastReceived : received;
    const quint64 sentDelta = sent >= m_lastSent ? sent - m_lastSent : sent;
    m_lastReceived = received;
    m_lastSent = sent;
    if (m_state == State::Connected) {
        emit statistics(m_uid, receivedDelta, sentDelta);
    }
}

void OpenVPNEngine::onLogLine(const QString& text)
{
    // The address openvpn is about to talk to, before the first packet: a server named by host name
    // becomes known here, and the kill switch lets it through as soon as it is.
    static const QRegularExpression remote(
        QStringLiteral("^(UDP|TCP)v[46]\\S* link remote: \\[AF_INET6?\\]([0-9A-Fa-f:.]+):([0-9]+)$|"
                       "^Attempting to establish TCP connection with \\[AF_INET6?\\]([0-9A-Fa-f:.]+):([0-9]+)"));
    const QRegularExpressionMatch match = remote.match(text);
    if (match.hasMatch()) {
        const bool isUDP = match.captured(1) == QLatin1String("UDP");
        const std::optional<IPAddress> address
            = IPAddress::parse(match.captured(2).isEmpty() ? match.captured(4) : match.captured(2));
        const quint16 port = (match.captured(3).isEmpty() ? match.captured(5) : match.captured(3)).toUShort();
        if (!address || port == 0) {
            return;
        }
        m_killSwitch.addServer({ *address, port, isUDP ? VPNEndpoint::Transport::UDP : VPNEndpoint::Transport::TCP });
    }
}

void OpenVPNEngine::disconnectVPN()
{
    switch (m_state) {
    case State::Idle:
        emit disconnected(m_uid);
        return;
    case State::Disconnecting:
        return;
    case State::Connecting:
    case State::Connected:
        break;
    }
    qCInfo(lcOpenVPN).noquote() << QStringLiteral("Tunnel for %1 is disconnecting").arg(peer(m_uid));
    emit disconnecting(m_uid);
    startStopping();
}

void OpenVPNEngine::stopAfterError()
{
    // A tunnel that was up goes down as on a disconnect; an attempt that failed just ends.
    if (m_state == State::Connected) {
        emit disconnecting(m_uid);
    }
    startStopping();
}

void OpenVPNEngine::startStopping()
{
    if (m_state == State::Disconnecting || m_state == State::Idle) {
        return;
    }
    m_state = State::Disconnecting;
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        finish();
        return;
    }
    if (!m_management || !m_management->requestExit()) {
        m_process->terminate();
    }
    m_stopTimer.start();
}

void OpenVPNEngine::onProcessFinished()
{
    qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn for %1 ended (%2 %3)")
                                       .arg(peer(m_uid))
                                       .arg(m_process->exitStatus() == QProcess::NormalExit
                                               ? QStringLiteral("exit code")
                                               : QStringLiteral("signal"))
                                       .arg(
                                           m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : 0);
    if (m_state == State::Connecting || m_state == State::Connected) {
        // Nobody asked for it: the program failed, was killed or gave up.
        const bool wasConnected = m_state == State::Connected;
        if (!m_errorReported) {
            m_errorReported = true;
            emit error(m_uid,
                wasConnected ? tr("The VPN connection was lost") : tr("The VPN connection could not be established"),
                false);
        }
        if (wasConnected) {
            emit disconnecting(m_uid);
        }
    }
    finish();
}

void OpenVPNEngine::finish()
{
    m_stopTimer.stop();
    if (m_management) {
        m_management->close();
        m_management->deleteLater();
        m_management = nullptr;
    }
    if (m_process) {
        m_process->disconnect(this);
        // Deleting a QProcess from its own signal is not safe; it goes on the next turn (or with the
        // engine, whichever comes first).
        QProcess* ended = m_process.release();
        ended->setParent(this);
        ended->deleteLater();
    }
    const QString restored = m_dns.restore();
    if (!restored.isEmpty()) {
        qCInfo(lcDNS).noquote() << QStringLiteral("DNS: %1").arg(restored);
    }
    m_killSwitch.tunnelDown();
    stopWatchingNetwork();
    removeConfiguration();
    wipe(m_username);
    wipe(m_password);
    m_state = State::Idle;
    m_restoring = false;
    qCInfo(lcOpenVPN).noquote() << QStringLiteral("Tunnel for %1 is down").arg(peer(m_uid));
    emit disconnected(m_uid);
}

void OpenVPNEngine::logout()
{
    if (m_state == State::Connecting || m_state == State::Connected) {
        disconnectVPN();
    }
    // The switch is the signed-in user's wish; it does not hold the machine for whoever comes next.
    if (m_killSwitch.isOn()) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Kill switch turned off with the sign-out");
        disableKillSwitch();
    }
}

void OpenVPNEngine::clientGone()
{
    // The tunnel belongs to the client's session: without the client nobody could see or end it.
    if (m_state == State::Connecting || m_state == State::Connected) {
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("Client gone: tunnel for %1 taken down").arg(peer(m_uid));
        disconnectVPN();
    }
}

void OpenVPNEngine::enableKillSwitch(const QList<quint64>& processIDs, const QStringList& domains, uid_t clientUser)
{
    QStringList ids;
    for (const quint64 id : processIDs) {
        ids << QString::number(id);
    }
    qCInfo(lcOpenVPN).noquote()
        << QStringLiteral("Kill switch asked for by process %1").arg(ids.join(QLatin1Char(',')));
    m_killSwitch.enable(clientUser, domains);
}

void OpenVPNEngine::disableKillSwitch()
{
    m_killSwitch.disable();
}

void OpenVPNEngine::setLocalNetworkAccess(bool allowed)
{
    m_killSwitch.setLocalNetwork(
        allowed ? KillSwitchPolicy::LocalNetwork::Allowed : KillSwitchPolicy::LocalNetwork::Blocked);
}

void OpenVPNEngine::onHoldRequested()
{
    if (m_state != State::Connecting && m_state != State::Connected) {
        return;
    }
    // openvpn holds after each of its restarts (--management-hold): a tunnel that is wanted never
    // waits for the user. While the network is gone it waits for the network instead.
    if (!mayLeaveHold()) {
        m_held = true;
        qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn for %1 holds until %2")
                                           .arg(peer(m_uid),
                                               m_sleeping ? QStringLiteral("the machine wakes up")
                                                          : QStringLiteral("the network is back"));
        return;
    }
    m_held = false;
    m_management->releaseHold();
}

bool OpenVPNEngine::mayLeaveHold() const
{
    return !m_pathLost && !m_sleeping;
}

void OpenVPNEngine::watchNetwork(const std::optional<IPAddress>& server)
{
    if (!server) {
        return;
    }
    QString problem;
    if (!m_network.watch(*server, m_interface, &problem)) {
        qCWarning(lcNetwork).noquote() << QStringLiteral("Network changes are not watched: %1").arg(problem);
    }
    m_pathLost = false;
    m_sleep.setArmed(true);
}

void OpenVPNEngine::stopWatchingNetwork()
{
    m_network.stop();
    m_sleep.setArmed(false);
    m_pathLost = false;
    m_sleeping = false;
    m_held = false;
}

void OpenVPNEngine::beginRestoring(const QString& reason)
{
    if (m_restoring) {
        return;
    }
    m_restoring = true;
    qCInfo(lcOpenVPN).noquote() << QStringLiteral("Tunnel for %1 is being restored: %2").arg(peer(m_uid), reason);
    emit restoring(m_uid);
}

void OpenVPNEngine::restartTunnel(const QString& reason)
{
    if (m_state != State::Connected || !m_management) {
        return;
    }
    beginRestoring(reason);
    if (m_held) {
        // Already restarted and waiting: going on is all it takes.
        if (mayLeaveHold()) {
            m_held = false;
            qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn for %1 released: %2").arg(peer(m_uid), reason);
            m_management->releaseHold();
        }
        return;
    }
    qCInfo(lcOpenVPN).noquote() << QStringLiteral("openvpn for %1 restarted: %2").arg(peer(m_uid), reason);
    m_management->requestRestart();
}

void OpenVPNEngine::onPathLost(const QString& description)
{
    if (m_state != State::Connected) {
        return;
    }
    qCInfo(lcNetwork).noquote() << QStringLiteral("The way to the server is gone (was %1)").arg(description);
    m_pathLost = true;
    // The tunnel cannot work without it; openvpn waits on hold instead of trying in vain.
    restartTunnel(QStringLiteral("no way to the server"));
}

void OpenVPNEngine::onPathChanged(const QString& description)
{
    if (m_state != State::Connected) {
        return;
    }
    qCInfo(lcNetwork).noquote() << QStringLiteral("The way to the server is now %1").arg(description);
    m_pathLost = false;
    restartTunnel(QStringLiteral("the network changed"));
}

void OpenVPNEngine::onAboutToSleep()
{
    if (m_state != State::Connected) {
        return;
    }
    // The session will not survive the sleep: ended now, it is not found dead after the resume.
    m_sleeping = true;
    restartTunnel(QStringLiteral("the machine goes to sleep"));
}

void OpenVPNEngine::onResumed()
{
    if (m_state != State::Connected) {
        return;
    }
    m_sleeping = false;
    restartTunnel(QStringLiteral("the machine woke up"));
}
