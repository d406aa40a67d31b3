/*
 * Checks the channel between two instances of the application. A running instance's
 * ApplicationController listens on a local socket whose name is built from a suffix. Static calls
 * from a second instance connect to it, write one MessagesStream frame, and report whether the
 * listener answered or closed. Commands raise one of three signals, and requests carry an
 * InstanceRequest that a handler answers through an InstanceResponder, now or later, with an
 * InstanceReply. Each case takes a fresh uniqueNameSuffix() so its socket cannot meet another
 * case's listener. The socket's directory is chosen from XDG_RUNTIME_DIR only when that directory
 * is private, and /tmp otherwise.
 */
#include "ScriptedDaemon.h"

#include "ipc/ApplicationController.h"
#include "ipc/InstanceResponder.h"
#include "ipc/MessagesStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The server end with a spy per signal: show window, tray available, tray unavailable.
class ControllerUnderTest {
public:
    // The controller is declared before the spies, so it is already constructed when the spies
    // attach to its signals. The spies are held by unique_ptr because QSignalSpy cannot be copied
    // into the array.
    explicit ControllerUnderTest(const QString& suffix)
        : controller(suffix, nullptr)
        , spies { std::make_unique<QSignalSpy>(&controller, &ApplicationController::showWindowReceived),
            std::make_unique<QSignalSpy>(&controller, &ApplicationController::systemTrayIconAvailableReceived),
            std::make_unique<QSignalSpy>(&controller, &ApplicationController::systemTrayIconUnavailableReceived) }
    {
    }

    // The order is show window, tray available, tray unavailable, which is the same order as
    // expectedCounts in the cases below.
    std::array<int, 3> counts() const { return { spies[0]->count(), spies[1]->count(), spies[2]->count() }; }

    ApplicationController controller;
    std::array<std::unique_ptr<QSignalSpy>, 3> spies;
};

} // namespace

// One raw message and how many times each of the three signals must fire for it.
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
    // The counts are read straight after sendCommand returns, with no further event processing, so
    // the listener's handling has already run by then.
    EXPECT_EQ(server.counts(), GetParam().expectedCounts);
}

// The command value is compared exactly (CaseMatters), and extra keys are ignored. An unknown or
// missing command raises nothing, yet sendCommand still returns true in every row because the
// connection is closed all the same.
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
    // Each fire call opens its own connection. Three calls, each succeeding, give one emission per
    // signal.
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
    // The raw socket is used so that two frames can be written at once, which the static helpers
    // never do.
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Two frames in one write reach the server in one read.
    socket.write(MessagesStream::serialize({ { QStringLiteral("command"), QStringLiteral("show_window") } })
        + MessagesStream::serialize({ { QStringLiteral("command"), QStringLiteral("system_tray_icon_available") } }));
    // The listener closes after handling a frame, so a disconnect is expected even though the
    // client never closes.
    ASSERT_TRUE(disconnected.wait(5000));
    // Lets any queued handling of the second frame run before counting, so a second emission would
    // show up as a tray-available count.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.counts(), (std::array<int, 3> { 1, 0, 0 }));
}

TEST(ApplicationControllerTest, NoRunningInstanceFailsWithoutWaiting)
{
    // A zero timer fires only if the exchange runs an event loop, i.e. waits for anything.
    bool waited = false;
    // The zero-interval timer is queued before the call, so any event loop run inside
    // fireShowWindow would set the flag.
    QTimer::singleShot(0, [&waited] { waited = true; });
    EXPECT_FALSE(ApplicationController::fireShowWindow(uniqueNameSuffix()));
    EXPECT_FALSE(waited);
    // Drains the queued timer here, because its lambda refers to the local flag and must not fire
    // in a later case after the flag is gone.
    QCoreApplication::processEvents();
}

TEST(ApplicationControllerTest, InstanceThatNeverClosesFailsAfterOneSecond)
{
    const QString suffix = uniqueNameSuffix();
    QLocalServer silent;
    // A bare QLocalServer under the controller's socket name: it accepts at the OS level but is
    // never read from and never closes.
    ASSERT_TRUE(silent.listen(ApplicationController::socketName(suffix)));
    // Accepted but never answered: the exchange gives up by itself after its second.
    EXPECT_FALSE(ApplicationController::fireShowWindow(suffix));
    // The connection is still queued and untaken, which shows that the client did connect and then
    // failed for lack of an answer.
    EXPECT_TRUE(silent.hasPendingConnections());
}

// The command line's messages, read and written in one place.
struct RequestCase {
    // When command is empty, fromMessage must fail. Otherwise server and allowed are the expected
    // values, defaulting to empty and false.
    const char* name;
    QVariantMap message;
    std::optional<InstanceRequest::Command> command;
    QString server;
    bool allowed = false;
};

class InstanceRequestTest : public ::testing::TestWithParam<RequestCase> { };

TEST_P(InstanceRequestTest, ReadsTheMessage)
{
    const std::optional<InstanceRequest> request = InstanceRequest::fromMessage(GetParam().message);
    ASSERT_EQ(request.has_value(), GetParam().command.has_value());
    if (request) {
        EXPECT_EQ(request->command(), *GetParam().command);
        EXPECT_EQ(request->server(), GetParam().server);
        EXPECT_EQ(request->allowed(), GetParam().allowed);
        // What is written reads back the same.
        const std::optional<InstanceRequest> again = InstanceRequest::fromMessage(request->toMessage());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->command(), request->command());
        EXPECT_EQ(again->server(), request->server());
        EXPECT_EQ(again->allowed(), request->allowed());
    }
}

// The server is read only for connect and only when it is text. allowed is read only for
// allow_lan, where it must be present and a boolean. A non-text or unknown command, or an empty
// map, gives no request.
INSTANTIATE_TEST_SUITE_P(Messages, InstanceRequestTest,
    ::testing::Values(RequestCase { "Status", { { "command", "status" } }, InstanceRequest::Command::Status, {} },
        RequestCase { "List", { { "command", "list" } }, InstanceRequest::Command::List, {} },
        RequestCase { "Disconnect", { { "command", "disconnect" } }, InstanceRequest::Command::Disconnect, {} },
        RequestCase { "ConnectSelected", { { "command", "connect" } }, InstanceRequest::Command::Connect, {} },
        RequestCase { "ConnectNamed", { { "command", "connect" }, { "server", "New York" } },
            InstanceRequest::Command::Connect, "New York" },
        RequestCase { "ServerOnlyForConnect", { { "command", "status" }, { "server", "Oslo" } },
            InstanceRequest::Command::Status, {} },
        RequestCase { "ServerNotText", { { "command", "connect" }, { "server", QVariantList { 1 } } },
            InstanceRequest::Command::Connect, {} },
        RequestCase { "CommandNotText", { { "command", QVariantMap { { "command", "status" } } } }, std::nullopt, {} },
        RequestCase { "Unknown", { { "command", "quit" } }, std::nullopt, {} },
        RequestCase { "LocalNetworkOn", { { "command", "allow_lan" }, { "allowed", true } },
            InstanceRequest::Command::LocalNetworkAccess, {}, true },
        RequestCase { "LocalNetworkOff", { { "command", "allow_lan" }, { "allowed", false } },
            InstanceRequest::Command::LocalNetworkAccess, {}, false },
        // A setting changes only as asked.
        RequestCase { "LocalNetworkWithoutAChoice", { { "command", "allow_lan" } }, std::nullopt, {} },
        RequestCase {
            "LocalNetworkChoiceAsText", { { "command", "allow_lan" }, { "allowed", "on" } }, std::nullopt, {} },
        RequestCase { "ChoiceOnlyForLocalNetwork", { { "command", "status" }, { "allowed", true } },
            InstanceRequest::Command::Status, {}, false },
        RequestCase { "Empty", {}, std::nullopt, {} }),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(InstanceReplyTest, RoundTripsAndRejectsBrokenReplies)
{
    // A reply listing two servers with their flags, used both for the round trip and as the base
    // that is then broken.
    const InstanceReply list(InstanceReply::Outcome::Done, QStringLiteral("Connected to Oslo"), true,
        { { QStringLiteral("Oslo"), true }, { QStringLiteral("Tokyo"), false } });
    EXPECT_EQ(InstanceReply::fromMessage(list.toMessage()), list);
    // Every outcome value must survive the round trip with no server list.
    for (const InstanceReply::Outcome outcome :
        { InstanceReply::Outcome::Failed, InstanceReply::Outcome::UnknownServer, InstanceReply::Outcome::Done }) {
        const InstanceReply reply(outcome, QStringLiteral("text"), false);
        EXPECT_EQ(InstanceReply::fromMessage(reply.toMessage()), reply);
    }

    const QVariantMap good = list.toMessage();
    // Each entry replaces one key of a good message with a wrong type or value: an unknown outcome
    // name, an outcome as a number, text as a list, the connected flag as text, servers as a
    // string, a list of strings, or a list of maps holding only a name.
    const std::vector<std::pair<QString, QVariant>> breakages {
        { QStringLiteral("outcome"), QStringLiteral("maybe") },
        { QStringLiteral("outcome"), 1 },
        { QStringLiteral("text"), QVariantList {} },
        { QStringLiteral("connected"), QStringLiteral("yes") },
        { QStringLiteral("servers"), QStringLiteral("Oslo") },
        { QStringLiteral("servers"), QVariantList { QStringLiteral("Oslo") } },
        { QStringLiteral("servers"), QVariantList { QVariantMap { { "name", "Oslo" } } } },
    };
    for (const auto& [key, value] : breakages) {
        QVariantMap broken = good;
        broken.insert(key, value);
        // The key is streamed into the failure message so that a failing row can be told apart.
        EXPECT_FALSE(InstanceReply::fromMessage(broken)) << key.toStdString();
    }
    QVariantMap missing = good;
    missing.remove(QStringLiteral("text"));
    // A missing text key is refused as well, not defaulted to empty.
    EXPECT_FALSE(InstanceReply::fromMessage(missing));
}

TEST(ApplicationControllerTest, RequestGetsTheReplyGivenNowOrLater)
{
    const QString suffix = uniqueNameSuffix();
    ApplicationController controller(suffix, nullptr);
    QObject::connect(&controller, &ApplicationController::requestReceived, &controller,
        [](const InstanceRequest& request, InstanceResponder* responder) {
            const InstanceReply reply(InstanceReply::Outcome::Done, request.server(), true);
            if (request.command() == InstanceRequest::Command::Status) {
                responder->reply(reply);
            } else {
                // The responder is the timer's context, so the delayed answer is dropped if the
                // responder has been destroyed by then.
                QTimer::singleShot(200, responder, [responder, reply] {
                    responder->reply(reply);
                    responder->reply(InstanceReply(InstanceReply::Outcome::Failed, QString(), false));
                });
            }
        });

    // request() waits up to the given milliseconds and returns an Exchange. Its result says how it
    // ended, and its reply is meaningful only when the result is Replied.
    ApplicationController::Exchange now
        = ApplicationController::request(suffix, InstanceRequest(InstanceRequest::Command::Status), 5000);
    ASSERT_EQ(now.result, ApplicationController::Exchange::Result::Replied);
    // The reply echoes request.server(), which is empty for Status.
    EXPECT_EQ(now.reply, InstanceReply(InstanceReply::Outcome::Done, QString(), true));

    ApplicationController::Exchange later = ApplicationController::request(
        suffix, InstanceRequest(InstanceRequest::Command::Connect, QStringLiteral("Oslo")), 5000);
    ASSERT_EQ(later.result, ApplicationController::Exchange::Result::Replied);
    // Only the first reply reaches the sender. The Failed reply sent right after it is not seen.
    EXPECT_EQ(later.reply, InstanceReply(InstanceReply::Outcome::Done, QStringLiteral("Oslo"), true))
        << "the first reply counts";
}

TEST(ApplicationControllerTest, RequestOutcomesWithoutAReply)
{
    const QString suffix = uniqueNameSuffix();
    const InstanceRequest status(InstanceRequest::Command::Status);
    // No listener exists yet for this suffix, so the exchange ends with NoInstance.
    EXPECT_EQ(ApplicationController::request(suffix, status, 5000).result,
        ApplicationController::Exchange::Result::NoInstance);

    {
        // A controller that nobody answers for closes at once, as for an unknown command.
        ApplicationController controller(suffix, nullptr);
        // Nothing is connected to requestReceived here, and the result is Refused rather than a
        // timeout.
        EXPECT_EQ(ApplicationController::request(suffix, status, 5000).result,
            ApplicationController::Exchange::Result::Refused);
    }
    {
        QPointer<InstanceResponder> held;
        ApplicationController controller(suffix, nullptr);
        QObject::connect(&controller, &ApplicationController::requestReceived, &controller,
            [&held](const InstanceRequest&, InstanceResponder* responder) { held = responder; });
        EXPECT_EQ(ApplicationController::request(suffix, status, 300).result,
            ApplicationController::Exchange::Result::TimedOut);
        // The sender has left: whoever would answer later finds the responder gone.
        ASSERT_TRUE(QTest::qWaitFor([&held] { return held.isNull(); }, 5000));
    }
}

namespace {

// Sets XDG_RUNTIME_DIR for the lifetime of the object and restores what was there.
class RuntimeDirectoryVariable {
public:
    // m_saved separates an unset variable (nullopt) from a set but empty one, so the destructor
    // puts back exactly the earlier state.
    explicit RuntimeDirectoryVariable(const std::optional<QByteArray>& value)
        : m_saved(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional<QByteArray>(qgetenv("XDG_RUNTIME_DIR"))
                                                               : std::nullopt)
    {
        set(value);
    }
    ~RuntimeDirectoryVariable() { set(m_saved); }

private:
    // A value sets the variable, and nullopt removes it.
    static void set(const std::optional<QByteArray>& value)
    {
        if (value) {
            qputenv("XDG_RUNTIME_DIR", *value);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    const std::optional<QByteArray> m_saved;
};

} // namespace

struct ChannelPlaceCase {
    const char* name;
    // Makes the candidate inside `scratch` and returns the variable's value (nothing: unset).
    std::function<std::optional<QString>(const QString& scratch)> prepare;
    // True when the socket is expected inside the prepared directory, and false when it is
    // expected under /tmp.
    bool inRuntimeDirectory;
};

class ChannelPlaceTest : public ::testing::TestWithParam<ChannelPlaceCase> { };

TEST_P(ChannelPlaceTest, PrivateRuntimeDirectoryOrTmp)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::optional<QString> value = GetParam().prepare(scratch.path());
    const RuntimeDirectoryVariable variable(
        value ? std::optional<QByteArray>(QFile::encodeName(*value)) : std::nullopt);
    const QString suffix = uniqueNameSuffix();
    // The socket path is the directory followed by the fixed name and the suffix. In the fallback
    // case /tmp takes the directory's place.
    const QString expected = GetParam().inRuntimeDirectory
        ? *value + QStringLiteral("/com.lumenharbor.lumenharbor") + suffix
        : QStringLiteral("/tmp/com.lumenharbor.lumenharbor") + suffix;
    EXPECT_EQ(ApplicationController::socketName(suffix), expected);
}

namespace {

// mkdir's mode is reduced by the process umask, so chmod afterwards sets the exact bits, including
// the sticky bit in 01777. On failure it returns an empty string rather than nullopt, so the
// variable ends up set but empty.
std::optional<QString> directoryWithMode(const QString& scratch, mode_t mode)
{
    const QString path = scratch + QStringLiteral("/runtime");
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0
        || ::chmod(QFile::encodeName(path).constData(), mode) != 0) {
        return QString();
    }
    return path;
}

} // namespace

// Only "Private" is accepted: an absolute path to a real directory owned by this user, with no
// group or other bits, short enough for a socket path. Mode 0711 is refused although others can
// only traverse it.
INSTANTIATE_TEST_SUITE_P(Candidates, ChannelPlaceTest,
    ::testing::Values(ChannelPlaceCase { "Private", [](const QString& s) { return directoryWithMode(s, 0700); }, true },
        ChannelPlaceCase { "Unset", [](const QString&) { return std::optional<QString>(); }, false },
        ChannelPlaceCase { "Empty", [](const QString&) { return std::optional<QString>(QString()); }, false },
        ChannelPlaceCase { "OthersMayEnter", [](const QString& s) { return directoryWithMode(s, 0711); }, false },
        ChannelPlaceCase { "GroupMayWrite", [](const QString& s) { return directoryWithMode(s, 0770); }, false },
        ChannelPlaceCase { "EveryoneMayWrite", [](const QString& s) { return directoryWithMode(s, 01777); }, false },
        ChannelPlaceCase { "Relative",
            [](const QString& s) {
                directoryWithMode(s, 0700);
                // The same private directory, named relative to the current directory, is refused
                // because the path is not absolute.
                return std::optional<QString>(QDir::current().relativeFilePath(s + QStringLiteral("/runtime")));
            },
            false },
        ChannelPlaceCase { "LinkToPrivate",
            [](const QString& s) {
                directoryWithMode(s, 0700);
                const QString link = s + QStringLiteral("/link");
                // A symbolic link to an accepted directory is refused, so the link itself is
                // judged, not its target.
                QFile::link(s + QStringLiteral("/runtime"), link);
                return std::optional<QString>(link);
            },
            false },
        ChannelPlaceCase { "NotADirectory",
            [](const QString& s) {
                QFile file(s + QStringLiteral("/file"));
                file.open(QIODevice::WriteOnly);
                // A file with owner-only permissions still fails, because it is not a directory.
                file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                return std::optional<QString>(file.fileName());
            },
            false },
        ChannelPlaceCase { "Missing", [](const QString& s) { return std::optional<QString>(s + "/missing"); }, false },
        // A socket's path has room for 107 bytes.
        ChannelPlaceCase { "TooLongForASocket",
            [](const QString& s) {
                // A 100-character directory name, plus the scratch path and the socket's file
                // name, is longer than a socket path can hold.
                const QString path = s + QLatin1Char('/') + QString(100, QLatin1Char('d'));
                ::mkdir(QFile::encodeName(path).constData(), 0700);
                return std::optional<QString>(path);
            },
            false }),
    [](const ::testing::TestParamInfo<ChannelPlaceCase>& info) { return std::string(info.param.name); });

TEST(ChannelPlaceTest, AnotherUsersDirectoryIsNotPrivate)
{
    // Handing a directory to another user needs root, so the case is skipped otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a directory to another user";
    }
    QTemporaryDir scratch;
    const std::optional<QString> path = directoryWithMode(scratch.path(), 0700);
    ASSERT_TRUE(path && !path->isEmpty());
    // After the chown the directory keeps mode 0700 but belongs to uid 65534, and that ownership
    // alone makes it fall back to /tmp.
    ASSERT_EQ(::chown(QFile::encodeName(*path).constData(), 65534, 65534), 0);
    const RuntimeDirectoryVariable variable(QFile::encodeName(*path));
    EXPECT_TRUE(ApplicationController::socketName(QStringLiteral(".x")).startsWith(QStringLiteral("/tmp/")));
}

// Checks the private-directory choice on a real listener: the socket file is created there,
// nothing is created under /tmp, and a command still goes through.
TEST(ApplicationControllerTest, ChannelInThePrivateRuntimeDirectory)
{
    QTemporaryDir scratch;
    const std::optional<QString> runtime = directoryWithMode(scratch.path(), 0700);
    ASSERT_TRUE(runtime && !runtime->isEmpty());
    const RuntimeDirectoryVariable variable(QFile::encodeName(*runtime));
    const QString suffix = uniqueNameSuffix();
    ControllerUnderTest server(suffix);
    ASSERT_TRUE(server.controller.isListening());
    EXPECT_TRUE(QFileInfo(*runtime + QStringLiteral("/com.lumenharbor.lumenharbor") + suffix).exists());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/com.lumenharbor.lumenharbor") + suffix));
    EXPECT_TRUE(ApplicationController::fireShowWindow(suffix));
    EXPECT_EQ(server.counts(), (std::array<int, 3> { 1, 0, 0 }));
}
