// lumenharbord: the daemon end of the client's local protocol, around a VPN engine.
#include "engine/SimulatedVPNEngine.h"
#include "exclusion/CgroupExclusionGroup.h"
#include "exclusion/ExclusionService.h"
#include "exclusion/SimulatedExclusionGroup.h"
#include "firewall/ExcludedTraffic.h"
#include "firewall/KillSwitch.h"
#include "openvpn/OpenVPNEngine.h"
#include "service/DaemonLog.h"
#include "service/DaemonOptions.h"
#include "service/DaemonService.h"
#include "service/ReadinessSignal.h"
#include "system/DaemonDirectory.h"

#include "core/Crypto.h"
#include "core/LoggerManager.h"
#include "core/UnixSignalWatcher.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/DaemonSocketPlace.h"
#include "ipc/LocalSocketFile.h"
#include "ipc/PeerPolicy.h"
#include "models/ProviderModel.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void log(const QString& message)
{
    if (LoggerManager* logger = LoggerManager::instance()) {
        logger->logDebug(QStringLiteral("DAEMON"), message);
    }
}

// What the package's removal and the demo scripts call once the daemon is gone for good: the table
// would otherwise block the machine with nobody left to lift it. No table is not a failure.
int removeKillSwitch(const QString& nameSuffix)
{
    KillSwitch killSwitch(KillSwitch::tableName(nameSuffix));
    QString problem;
    if (!killSwitch.remove(&problem)) {
        std::fprintf(stderr, "lumenharbord: cannot remove the kill-switch table inet %s: %s\n",
            qPrintable(killSwitch.table()), qPrintable(problem));
        return 1;
    }
    std::printf("lumenharbord: the kill-switch table inet %s is gone\n", qPrintable(killSwitch.table()));
    return 0;
}

// The group of the applications that run outside the tunnel, where the unified control-group
// hierarchy is mounted; nothing when it is not.
std::unique_ptr<CgroupExclusionGroup> exclusionGroup(const QString& nameSuffix)
{
    const std::optional<QString> mount = CgroupExclusionGroup::unifiedMount();
    if (!mount) {
        return nullptr;
    }
    return std::make_unique<CgroupExclusionGroup>(*mount, ExcludedTraffic::nameFor(KillSwitch::tableName(nameSuffix)));
}

// What the package's removal calls as well: every excluded process goes back into the tunnel's
// reach and the group goes. No group is not a failure.
int removeExclusions(const QString& nameSuffix)
{
    const std::unique_ptr<CgroupExclusionGroup> group = exclusionGroup(nameSuffix);
    QString problem;
    if (group && !group->remove(&problem)) {
        std::fprintf(stderr, "lumenharbord: cannot remove the group %s: %s\n", qPrintable(group->directory()),
            qPrintable(problem));
        return 1;
    }
    std::printf("lumenharbord: the group of the applications outside the tunnel is gone\n");
    return 0;
}

QString describe(const PeerPolicy& policy, const QString& groupName)
{
    QStringList served { QStringLiteral("root") };
    for (const uid_t uid : policy.users()) {
        if (uid != 0) {
            served << QStringLiteral("user %1").arg(uid);
        }
    }
    const QString whom = served.size() == 1 ? QStringLiteral("root only") : served.join(QLatin1String(" and "));
    if (policy.group()) {
        served << QStringLiteral("members of group '%1' (%2)").arg(groupName, QString::number(*policy.group()));
    } else if (!groupName.isEmpty()) {
        return QStringLiteral("Group '%1' does not exist: serving %2").arg(groupName, whom);
    }
    return QStringLiteral("Serving %1").arg(policy.group() ? served.join(QLatin1String(" and ")) : whom);
}

} // namespace

int main(int argc, char** argv)
{
    LoggerManager::fileName = QStringLiteral("lumenharbord");
    DaemonLog::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumenharbord"));
    QCoreApplication::setApplicationVersion(ProviderModel::version);

    int exitCode = 0;
    const std::optional<DaemonOptions> options = DaemonOptions::parse(QCoreApplication::arguments(), exitCode);
    if (!options) {
        return exitCode;
    }
    if (options->removeKillSwitch || options->removeExclusions) {
        const int killSwitch = options->removeKillSwitch ? removeKillSwitch(options->nameSuffix) : 0;
        const int exclusions = options->removeExclusions ? removeExclusions(options->nameSuffix) : 0;
        return killSwitch != 0 ? killSwitch : exclusions;
    }
    LoggerManager::directory = options->logDirectory;
    // Whatever ends the start below closes the descriptor without a word.
    ReadinessSignal readiness(options->readyDescriptor);

    Crypto::initialize();
    // SIGUSR1 restores the simulated engine's tunnel, as a change of network would; without the
    // simulation it keeps its default meaning.
    UnixSignalWatcher signalWatcher(options->simulate ? std::initializer_list<int> { SIGTERM, SIGINT, SIGUSR1 }
                                                      : std::initializer_list<int> { SIGTERM, SIGINT });
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [](int number) {
        if (number == SIGUSR1) {
            return;
        }
        log(QStringLiteral("Signal %1 received, stopping").arg(number));
        QCoreApplication::quit();
    });

    // A second daemon on the same names (this version's or an earlier one's) would silently take
    // the sockets over from the first. Only a listener of this daemon's own user counts: whatever
    // else is at a name (a crashed daemon's socket, another user's file, directory, link or stuck
    // listener) is replaced or moved aside by the endpoint.
    const DaemonSocketPlace place(options->nameSuffix, options->socketDirectory);
    for (const QString& name : { place.socketName(), place.sharedSocketName() }) {
        if (LocalSocketFile::listenerUser(name) == ::geteuid()) {
            log(QStringLiteral("Another daemon already listens on %1").arg(name));
            return 1;
        }
    }
    // Clients may enter it to reach the socket; nobody else can put a name there.
    QString problem;
    if (!DaemonDirectory::prepare(place.directory(), 0755, &problem)) {
        log(QStringLiteral("Cannot listen: %1").arg(problem));
        return 1;
    }

    const PeerPolicy policy = options->clientUser
        ? PeerPolicy({ 0, *options->clientUser }, PeerPolicy::groupId(options->clientGroup))
        : PeerPolicy::rootAndGroup(options->clientGroup);
    log(describe(policy, options->clientGroup));

    // The applications outside the tunnel: their group is found again (it outlives the daemon) or
    // made, before the kill switch's rules name it.
    std::unique_ptr<ExclusionGroup> exclusions;
    std::optional<QString> excludedSockets;
    QString whyNoExclusions;
    if (options->simulate) {
        exclusions = std::make_unique<SimulatedExclusionGroup>();
    } else if (std::unique_ptr<CgroupExclusionGroup> group = exclusionGroup(options->nameSuffix)) {
        excludedSockets = group->socketMatch();
        if (!excludedSockets) {
            whyNoExclusions = QStringLiteral("nftables cannot name the control group %1").arg(group->directory());
        } else if (!group->prepare(&whyNoExclusions)) {
            excludedSockets.reset();
        } else {
            log(QStringLiteral("Applications outside the tunnel: group %1").arg(group->directory()));
            exclusions = std::move(group);
        }
    } else {
        whyNoExclusions = QStringLiteral("no unified control-group hierarchy is mounted");
    }
    if (!whyNoExclusions.isEmpty()) {
        log(QStringLiteral("Applications cannot run outside the tunnel: %1").arg(whyNoExclusions));
    }

    // The engine comes first: a kill switch the user left on blocks again before any client is served.
    std::unique_ptr<VPNEngine> engine;
    if (options->simulate) {
        auto simulated = std::make_unique<SimulatedVPNEngine>();
        QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, simulated.get(),
            [engine = simulated.get()](int number) {
                if (number == SIGUSR1) {
                    engine->restore();
                }
            });
        engine = std::move(simulated);
    } else {
        engine = std::make_unique<OpenVPNEngine>(
            OpenVPNEngine::Settings { options->openvpnProgram, options->runDirectory, options->resolverFile,
                options->stateDirectory, KillSwitch::tableName(options->nameSuffix), excludedSockets });
    }
    DaemonEndpoint endpoint(place, policy, nullptr);
    if (!endpoint.isListening()) {
        log(QStringLiteral("Cannot listen on %1").arg(place.socketName()));
        return 1;
    }
    DaemonService service(&endpoint, engine.get());
    ExclusionService exclusionService({ place.exclusionSocketName(), place.sharedExclusionSocketName() }, policy,
        exclusions.get(), whyNoExclusions);
    if (!exclusionService.isListening()) {
        log(QStringLiteral("Cannot listen on %1").arg(place.exclusionSocketName()));
        return 1;
    }
    log(QStringLiteral("Started with the %1 engine on %2")
            .arg(options->simulate ? QStringLiteral("simulated") : QStringLiteral("OpenVPN"),
                endpoint.servedNames().join(QStringLiteral(" and "))));
    readiness.ready();

    const int result = QCoreApplication::exec();
    log(QStringLiteral("Stopped"));
    return result;
}
