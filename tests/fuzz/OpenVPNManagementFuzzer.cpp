// libFuzzer target for the lines the daemon reads from openvpn's management interface. Each input
// is one session with a real OpenVPNManagement, written by a local socket that plays openvpn and
// closed by a log line of its own after the input. Besides crashes it traps when that last line is
// not reported (a line lost or the session stuck), or when a state without a name or an
// environment entry without a name is reported.
#include "FuzzSupport.h"

#include "openvpn/OpenVPNManagement.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace {

const QString lastLine = QStringLiteral("end of the fuzzing input");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::setUpProcess();
    // Below the longest line the interface keeps, so that the closing line always gets through.
    if (size > 32 * 1024) {
        return 0;
    }
    // The process id keeps runs side by side apart; the fuzzing script removes a socket file that
    // a crashed run left behind.
    static const QString path = QStringLiteral("/tmp/lumenharbor-fuzz-management-%1").arg(::getpid());

    OpenVPNManagement management;
    Fuzz::require(management.listen(path));
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&management, &OpenVPNManagement::logLine, &loop, [&](const QString& text) {
        if (text == lastLine) {
            ended = true;
            loop.quit();
        }
    });
    QObject::connect(&management, &OpenVPNManagement::stateChanged, &loop,
        [](const OpenVPNManagement::State& state) { Fuzz::require(!state.name.isEmpty()); });
    QObject::connect(
        &management, &OpenVPNManagement::tunnelUp, &loop, [](const QList<QPair<QString, QString>>& environment) {
            for (const auto& entry : environment) {
                Fuzz::require(!entry.first.isEmpty());
            }
        });
    // As the engine does: credentials are written back on the same session.
    QObject::connect(&management, &OpenVPNManagement::credentialsRequested, &loop,
        [&management] { management.sendCredentials(QStringLiteral("user"), QStringLiteral("pass\"word\\")); });

    QLocalSocket openvpn;
    openvpn.connectToServer(path);
    Fuzz::require(openvpn.waitForConnected(5000));
    openvpn.write(Fuzz::bytes(data, size));
    openvpn.write("\n>LOG:1700000000,I," + lastLine.toUtf8() + "\n");
    openvpn.flush();

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(10000);
    loop.exec();
    Fuzz::require(ended);
    management.close();
    QLocalServer::removeServer(path);
    return 0;
}
