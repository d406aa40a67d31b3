// libFuzzer target for the instance command channel: what another process of the user writes to
// the running client's socket. Each input is one connection to a real ApplicationController:
// half of the inputs are sent as they stand, the other half as an authentic frame around the text
// (so that the command side is reached) followed by the rest of the input. The sender then closes
// its side. Besides crashes it traps when a connection raises more than one command, or when the
// client keeps a connection (or anything of it) after its peer has finished.
#include "FuzzSupport.h"

#include "ipc/ApplicationController.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket's name ends in the process id, so that runs side by side do not meet; the fuzzing
// script removes a socket file that a crashed run left behind.
ApplicationController& controller()
{
    static const QString suffix = QStringLiteral("-fuzz-%1").arg(::getpid());
    static ApplicationController instance(suffix, nullptr);
    Fuzz::require(instance.isListening());
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::setUpProcess();
    // Small enough to be written in one go, so the sender can close its side right after.
    if (size == 0 || size > 32 * 1024) {
        return 0;
    }
    ApplicationController& server = controller();
    const QByteArray input = Fuzz::bytes(data + 1, size - 1);
    const QByteArray bytes = (data[0] & 1) ? Fuzz::validFrameAround(input) + input.right(16) : input;

    int commands = 0;
    QEventLoop loop;
    auto count = [&commands] { ++commands; };
    const QMetaObject::Connection connections[] = {
        QObject::connect(&server, &ApplicationController::showWindowReceived, count),
        QObject::connect(&server, &ApplicationController::systemTrayIconAvailableReceived, count),
        QObject::connect(&server, &ApplicationController::systemTrayIconUnavailableReceived, count),
    };

    QLocalSocket sender;
    QObject::connect(&sender, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    sender.connectToServer(ApplicationController::socketName(QStringLiteral("-fuzz-%1").arg(::getpid())));
    Fuzz::require(sender.waitForConnected(5000));
    sender.write(bytes);
    sender.flush();
    Fuzz::require(sender.bytesToWrite() == 0);
    ::shutdown(static_cast<int>(sender.socketDescriptor()), SHUT_WR);

    // The client ends the connection once it has a command or sees the end of the input.
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    deadline.start(10000);
    if (sender.state() != QLocalSocket::UnconnectedState) {
        loop.exec();
    }
    Fuzz::require(!timedOut);
    Fuzz::require(commands <= 1);
    // Nothing of the connection stays behind in the client.
    Fuzz::require(server.findChildren<QLocalSocket*>().isEmpty());
    for (const auto& connection : connections) {
        QObject::disconnect(connection);
    }
    return 0;
}
