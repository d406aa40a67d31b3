#include "ScriptedDaemon.h"

#include "ipc/ApplicationController.h"
#include "ipc/MessagesStream.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// The server end with a spy per signal: show window, tray available, tray unavailable.
class ControllerUnderTest {
public:
    explicit ControllerUnderTest(const QString& suffix)
        : controller(suffix, nullptr)
        , spies { std::make_unique<QSignalSpy>(&controller, &ApplicationController::showWindowReceived),
            std::make_unique<QSignalSpy>(&controller, &ApplicationController::systemTrayIconAvailableReceived),
            std::make_unique<QSignalSpy>(&controller, &ApplicationController::systemTrayIconUnavailableReceived) }
    {
    }

    std::array<int, 3> counts() const { return { spies[0]->count(), spies[1]->count(), spies[2]->count() }; }

    ApplicationController controller;
    std::array<std::unique_ptr<QSignalSpy>, 3> spies;
};

} // namespace

struct InstanceCommandCase {
    const char* name;
    QVariantMap message;
    std::array<int, 3> expectedCounts;
};

class InstanceCommandTest : public ::testing::TestWithParam<InstanceCommandCase> { };

TEST_P(InstanceCommandTest, RaisesItsSignalAndTheConnectionIsClosed)
{
    const QString suffix = uniqueNameSuffix();
    ControllerUnderTest server(suffix);
    ASSERT_TRUE(server.controller.isListening());
    // True means the running instance closed the connection after handling the message.
    EXPECT_TRUE(ApplicationController::sendCommand(suffix, GetParam().message));
    EXPECT_EQ(server.counts(), GetParam().expectedCounts);
}

INSTANTIATE_TEST_SUITE_P(Commands, InstanceCommandTest,
    ::testing::Values(InstanceCommandCase { "ShowWindow", { { "command", "show_window" } }, { 1, 0, 0 } },
        InstanceCommandCase { "TrayAvailable", { { "command", "system_tray_icon_available" } }, { 0, 1, 0 } },
        InstanceCommandCase { "TrayUnavailable", { { "command", "system_tray_icon_unavailable" } }, { 0, 0, 1 } },
        InstanceCommandCase {
            "ShowWindowWithExtraKeys", { { "command", "show_window" }, { "tray", true } }, { 1, 0, 0 } },
        InstanceCommandCase { "UnknownCommand", { { "command", "quit" } }, { 0, 0, 0 } },
        InstanceCommandCase { "CaseMatters", { { "command", "SHOW_WINDOW" } }, { 0, 0, 0 } },
        InstanceCommandCase { "NoCommand", { { "show_window", "command" } }, { 0, 0, 0 } }),
    [](const ::testing::TestParamInfo<InstanceCommandCase>& info) { return std::string(info.param.name); });

TEST(ApplicationControllerTest, FireOperationsSendTheirCommands)
{
    const QString suffix = uniqueNameSuffix();
    ControllerUnderTest server(suffix);
    EXPECT_TRUE(ApplicationController::fireShowWindow(suffix));
    EXPECT_TRUE(ApplicationController::fireSystemTrayIconAvailable(suffix));
    EXPECT_TRUE(ApplicationController::fireSystemTrayIconUnavailable(suffix));
    EXPECT_EQ(server.counts(), (std::array<int, 3> { 1, 1, 1 }));
}

TEST(ApplicationControllerTest, OneCommandPerConnection)
{
    const QString suffix = uniqueNameSuffix();
    ControllerUnderTest server(suffix);
    QLocalSocket socket;
    MessagesStream stream(&socket, nullptr);
    QSignalSpy disconnected(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(ApplicationController::socketName(suffix));
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Two frames in one write reach the server in one read.
    socket.write(MessagesStream::serialize({ { QStringLiteral("command"), QStringLiteral("show_window") } })
        + MessagesStream::serialize({ { QStringLiteral("command"), QStringLiteral("system_tray_icon_available") } }));
    ASSERT_TRUE(disconnected.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.counts(), (std::array<int, 3> { 1, 0, 0 }));
}

TEST(ApplicationControllerTest, NoRunningInstanceFailsWithoutWaiting)
{
    // A zero timer fires only if the exchange runs an event loop, i.e. waits for anything.
    bool waited = false;
    QTimer::singleShot(0, [&waited] { waited = true; });
    EXPECT_FALSE(ApplicationController::fireShowWindow(uniqueNameSuffix()));
    EXPECT_FALSE(waited);
    QCoreApplication::processEvents();
}

TEST(ApplicationControllerTest, InstanceThatNeverClosesFailsAfterOneSecond)
{
    const QString suffix = uniqueNameSuffix();
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(ApplicationController::socketName(suffix)));
    // Accepted but never answered: the exchange gives up by itself after its second.
    EXPECT_FALSE(ApplicationController::fireShowWindow(suffix));
    EXPECT_TRUE(silent.hasPendingConnections());
}
