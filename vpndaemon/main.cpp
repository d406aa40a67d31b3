// lumenharbord: the daemon end of the client's local protocol, around a VPN engine.
#include "engine/SimulatedVPNEngine.h"
#include "openvpn/OpenVPNEngine.h"
#include "service/DaemonLog.h"
#include "service/DaemonOptions.h"
#include "service/DaemonService.h"

#include "core/Crypto.h"
#include "core/LoggerManager.h"
#include "core/UnixSignalWatcher.h"
#include "ipc/ClientEndpoint.h"
#include "ipc/DaemonEndpoint.h"
#include "ipc/LocalSocketFile.h"
#include "ipc/PeerPolicy.h"
#include "models/ProviderModel.h"

#include <QCoreApplication>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

void log(const QString& message)
{
    if (LoggerManager* logger = LoggerManager::instance()) {
        logger->logDebug(QStringLiteral("DAEMON"), message);
    }
}

QString describe(const PeerPolicy& policy, const QString& groupName)
{
    return policy.group()
        ? QStringLiteral("Serving root and members of group '%1' (%2)").arg(groupName, QString::number(*policy.group()))
        : QStringLiteral("Group '%1' does not exist: serving root only").arg(groupName);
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
    LoggerManager::directory = options->logDirectory;

    Crypto::initialize();
    UnixSignalWatcher signalWatcher({ SIGTERM, SIGINT });
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [](int number) {
        log(QStringLiteral("Signal %1 received, stopping").arg(number));
        QCoreApplication::quit();
    });

    // A second daemon on the same name would silently take the socket over from the first. Only a
    // listener of this daemon's own user counts: whatever else is at the name (a crashed daemon's
    // socket, another user's file, link or stuck listener) is replaced by the endpoint.
    const QString socketName = ClientEndpoint::socketName(options->nameSuffix);
    if (LocalSocketFile::listenerUser(socketName) == ::geteuid()) {
        log(QStringLiteral("Another daemon already listens on %1").arg(socketName));
        return 1;
    }

    const PeerPolicy policy = PeerPolicy::rootAndGroup(options->clientGroup);
    log(describe(policy, options->clientGroup));

    // The engine comes first: a kill switch the user left on blocks again before any client is served.
    std::unique_ptr<VPNEngine> engine;
    if (options->simulate) {
        engine = std::make_unique<SimulatedVPNEngine>();
    } else {
        engine = std::make_unique<OpenVPNEngine>(OpenVPNEngine::Settings {
            options->openvpnProgram, options->runDirectory, options->resolverFile, options->stateDirectory });
    }
    DaemonEndpoint endpoint(options->nameSuffix, policy, nullptr);
    if (!endpoint.isListening()) {
        log(QStringLiteral("Cannot listen on %1").arg(socketName));
        return 1;
    }
    DaemonService service(&endpoint, engine.get());
    log(QStringLiteral("Started with the %1 engine on %2")
            .arg(options->simulate ? QStringLiteral("simulated") : QStringLiteral("OpenVPN"), socketName));

    const int result = QCoreApplication::exec();
    log(QStringLiteral("Stopped"));
    return result;
}
