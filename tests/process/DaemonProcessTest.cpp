/*
 * Starts the lumenharbord daemon through SimulatedDaemon and drives it from outside: mostly with
 * the Python peer script run as a separate process, once with the client library, and once with
 * raw signals. The peer prints one line per message it receives, and parse() turns that output
 * into a PeerResult. Tests then compare the order of notification types and check what the daemon
 * logged. The fixture gives each test a fresh daemon, started in SetUp, and its own temporary
 * directory. The other tests build daemons themselves, or leave odd files at the daemon's shared
 * socket name before it starts.
 */
#include "SimulatedDaemon.h"
#include "TestPaths.h"

#include "BuildConfig.h"
#include "ipc/DaemonConnection.h"
#include "ipc/LocalSocketFile.h"
#include "ipc/PeerPolicy.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// What a peer printed: one map per message, an empty map for the daemon closing ("EOF").
struct PeerResult {
    // Stays -1 when runPeer gave up on a peer that did not finish, or when the peer did not exit
    // normally, so such runs never pass an exit-code check of 0.
    int exitCode = -1;
    QList<QVariantMap> messages;
    QByteArray output;

    // Maps each message to its "notification" field, or to "EOF" for the empty map; for example,
    // messages {READY}, {} give ["READY", "EOF"].
    QStringList types() const
    {
        QStringList result;
        for (const QVariantMap& message : messages) {
            result << (message.isEmpty() ? QStringLiteral("EOF")
                                         : message.value(QStringLiteral("notification")).toString());
        }
        return result;
    }
};

// Python is the program, so the script path comes first; the fixed socket and provider options
// follow, and the scenario's own words go last.
QStringList peerArguments(const QString& socketName, const QStringList& scenario)
{
    return QStringList { TestPaths::sourceDir() + QStringLiteral("/tests/tools/daemon_peer.py"),
        QStringLiteral("--socket"), socketName, QStringLiteral("--provider"),
        QString::fromLatin1(BuildConfig::providerId) }
    + scenario;
}

// Only a line that is exactly "EOF" or starts with '{' becomes a message; other lines, such as the
// hostile peer's "sent ..." report, stay only in output.
PeerResult parse(int exitCode, const QByteArray& output)
{
    PeerResult result;
    result.exitCode = exitCode;
    result.output = output;
    for (const QByteArray& line : output.split('\n')) {
        if (line == "EOF") {
            result.messages << QVariantMap();
        } else if (line.startsWith('{')) {
            result.messages << QJsonDocument::fromJson(line).object().toVariantMap();
        }
    }
    return result;
}

// Runs the independent Python peer to completion.
PeerResult runPeer(const QString& socketName, const QStringList& scenario)
{
    QProcess peer;
    peer.start(TestPaths::python(), peerArguments(socketName, scenario));
    // After 60 s the peer is killed and reaped so no process outlives the test, and the empty
    // result carries exitCode -1 and no messages.
    if (!peer.waitForFinished(60000)) {
        peer.kill();
        peer.waitForFinished();
        return {};
    }
    return parse(peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1, peer.readAllStandardOutput());
}

// Every test on this fixture gets its own daemon; if it fails to start, SetUp's assertion stops
// the test and prints what the daemon wrote.
class DaemonProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon.start()) << daemon.output().toStdString(); }

    // Always writes to the same client.ovpn, so a second call replaces the first; EXPECT lets the
    // test go on and fail later at the daemon instead.
    QString writeConfiguration(const QString& text)
    {
        const QString path = directory.filePath(QStringLiteral("client.ovpn"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // Declared before daemon, so it is destroyed after the daemon, which may still hold the
    // configuration path.
    QTemporaryDir directory;
    SimulatedDaemon daemon;
};

} // namespace

TEST_F(DaemonProcessTest, SessionConnectsAndDisconnectsInOrder)
{
    // The extra spaces and the second remote check the parsing: the information message must name
    // the first remote, 198.51.100.7.
    const QString configuration = writeConfiguration(
        QStringLiteral("client\ndev tun\n  remote   198.51.100.7 1194 udp\nremote 198.51.100.8 443 tcp\n"));
    // "--statistics 2" is what lets the check below expect at least two VPN_STATISTICS messages.
    const PeerResult result = runPeer(daemon.socketName(),
        { QStringLiteral("session"), QStringLiteral("--config"), configuration, QStringLiteral("--uid"),
            QStringLiteral("nl-ams-1"), QStringLiteral("--name"), QStringLiteral("Amsterdam"),
            QStringLiteral("--username"), QStringLiteral("alice"), QStringLiteral("--password"),
            QStringLiteral("s3cret-pass"), QStringLiteral("--statistics"), QStringLiteral("2") });
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();

    // value(0) gives an empty map when nothing arrived, so a silent daemon fails the comparison
    // instead of reading past the end.
    const QVariantMap ready = result.messages.value(0);
    EXPECT_EQ(ready,
        QVariantMap({ { QStringLiteral("notification"), QStringLiteral("READY") },
            { QStringLiteral("version"), QStringLiteral("2.21.0") } }));

    // Statistics come every second while connected; the rest comes exactly in this order.
    QStringList types = result.types();
    // removeAll both counts and drops the statistics, so the order check below does not depend on
    // how many seconds the session lasted.
    const int statistics = types.removeAll(QStringLiteral("VPN_STATISTICS"));
    EXPECT_GE(statistics, 2);
    EXPECT_EQ(types,
        QStringList({ QStringLiteral("READY"), QStringLiteral("VPN_CONNECTING"), QStringLiteral("VPN_INFORMATION"),
            QStringLiteral("VPN_CONNECTED"), QStringLiteral("VPN_DISCONNECTING"),
            QStringLiteral("VPN_DISCONNECTED") }));
    // mid(1) skips READY, the only message not tied to a session and so not expected to carry a
    // uid.
    for (const QVariantMap& message : result.messages.mid(1)) {
        EXPECT_EQ(message.value(QStringLiteral("uid")).toString(), QStringLiteral("nl-ams-1"));
        if (message.value(QStringLiteral("notification")) == QStringLiteral("VPN_INFORMATION")) {
            EXPECT_EQ(message.value(QStringLiteral("server_ip_address")).toString(), QStringLiteral("198.51.100.7"));
        }
        if (message.value(QStringLiteral("notification")) == QStringLiteral("VPN_STATISTICS")) {
            EXPECT_TRUE(message.contains(QStringLiteral("recv_delta")));
            EXPECT_TRUE(message.contains(QStringLiteral("sent_delta")));
        }
    }

    EXPECT_TRUE(daemon.waitForOutput("[DAEMON] VPN_CONNECT('nl-ams-1', ...) received"));
    ASSERT_TRUE(daemon.waitForOutput("[DAEMON] Send VPN_DISCONNECTED"));
    // The username and password went to the daemon in the connect request; its output must show
    // neither.
    EXPECT_FALSE(daemon.output().contains("s3cret-pass"));
    EXPECT_FALSE(daemon.output().contains("alice"));
}

TEST_F(DaemonProcessTest, WrongPasswordFailsAsAnAuthenticationError)
{
    const QString configuration = writeConfiguration(QStringLiteral("client\nremote 198.51.100.7 1194\n"));
    const PeerResult result = runPeer(daemon.socketName(),
        { QStringLiteral("session"), QStringLiteral("--config"), configuration, QStringLiteral("--uid"),
            QStringLiteral("u1"), QStringLiteral("--name"), QStringLiteral("One"), QStringLiteral("--password"),
            QStringLiteral("wrong") });
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(result.types(),
        QStringList({ QStringLiteral("READY"), QStringLiteral("VPN_CONNECTING"), QStringLiteral("VPN_ERROR"),
            QStringLiteral("VPN_DISCONNECTED") }));
    // Index 2 is VPN_ERROR in the order just checked.
    EXPECT_TRUE(result.messages.value(2).value(QStringLiteral("is_auth_error")).toBool());
    ASSERT_TRUE(daemon.waitForOutput("[DAEMON] Send VPN_DISCONNECTED"));
    EXPECT_FALSE(daemon.output().contains("wrong"));
}

TEST_F(DaemonProcessTest, SecondPeerIsForbiddenAndTheNextOneIsServed)
{
    // The "hold" peer stays connected; the loop reads until READY shows up, or until 15 s pass
    // with no new output.
    QProcess holder;
    holder.start(TestPaths::python(), peerArguments(daemon.socketName(), { QStringLiteral("hold") }));
    QByteArray held;
    while (!held.contains("READY") && holder.waitForReadyRead(15000)) {
        held += holder.readAllStandardOutput();
    }
    ASSERT_TRUE(held.contains("READY"));

    const PeerResult second = runPeer(daemon.socketName(), { QStringLiteral("hello") });
    // The refusal names the group the daemon serves (the build's, or the test user's own when not root;
    // empty when that group does not exist here).
    const QString servedGroup = PeerPolicy::rootAndGroup(
        ::geteuid() == 0 ? QString::fromUtf8(BuildConfig::daemonGroup) : SimulatedDaemon::clientGroup())
                                    .groupName();
    // The refused peer gets exactly one message, FORBIDDEN, with nothing after it.
    EXPECT_EQ(second.messages,
        QList<QVariantMap>({ { { QStringLiteral("notification"), QStringLiteral("FORBIDDEN") },
            { QStringLiteral("served_group"), servedGroup } } }));
    EXPECT_TRUE(daemon.waitForOutput("Another client already connected"));

    // The one being served did not notice: READY is all it ever got.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(15000));
    held += holder.readAllStandardOutput();
    EXPECT_EQ(parse(holder.exitCode(), held).types(), QStringList({ QStringLiteral("READY") }));

    // Once the holder has gone, the daemon serves a new peer, so the refusal did not leave the
    // slot taken.
    const PeerResult next = runPeer(daemon.socketName(), { QStringLiteral("hello") });
    EXPECT_EQ(next.types(), QStringList({ QStringLiteral("READY") }));
}

// Reuses the fixture, so each hostile kind meets a freshly started daemon.
class HostilePeerTest : public DaemonProcessTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(HostilePeerTest, NeitherStopsTheDaemonNorKeepsTheNextClientOut)
{
    const PeerResult hostile = runPeer(
        daemon.socketName(), { QStringLiteral("hostile"), QStringLiteral("--kind"), QString::fromLatin1(GetParam()) });
    ASSERT_EQ(hostile.exitCode, 0) << hostile.output.toStdString();
    // The peer's "sent " line shows the hostile payload really went out before the daemon answered
    // or closed.
    EXPECT_TRUE(hostile.output.contains("sent "));

    const PeerResult next = runPeer(daemon.socketName(), { QStringLiteral("hello") });
    EXPECT_EQ(next.types(), QStringList({ QStringLiteral("READY") })) << next.output.toStdString();
    // The daemon must still be running, not merely have been restarted.
    EXPECT_EQ(daemon.process().state(), QProcess::Running);
}

// Each word is passed to the peer unchanged as its --kind.
INSTANTIATE_TEST_SUITE_P(Kinds, HostilePeerTest,
    ::testing::Values("text", "random-frame", "endless-frame", "other-key", "not-json", "huge-json"));

TEST_F(DaemonProcessTest, ClientLibraryTalksToTheDaemonProgram)
{
    // The connection is made from the daemon's place and uid; the wait allows 15 s for it to
    // report connected.
    DaemonConnection connection(daemon.place(), SimulatedDaemon::daemonUid(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&connection] { return connection.isConnected(); }, 15000));
    // The spies are set up before sendConnect, so no signal can arrive before they are listening.
    QSignalSpy information(&connection, &DaemonConnection::vpnInformation);
    QSignalSpy connected(&connection, &DaemonConnection::vpnConnected);
    QSignalSpy disconnected(&connection, &DaemonConnection::vpnDisconnected);

    connection.sendConnect(*OpenVPNConfigurationModel::create(QStringLiteral("de-fra-2"), QStringLiteral("Frankfurt"),
        QStringLiteral("client\nremote 203.0.113.9 1194\n"), QStringLiteral("bob"), QStringLiteral("pw")));
    ASSERT_TRUE(connected.wait(15000));
    ASSERT_EQ(information.count(), 1);
    // The signal carries the uid and the address from the configuration's remote line.
    EXPECT_EQ(information.at(0), QVariantList({ QStringLiteral("de-fra-2"), QStringLiteral("203.0.113.9") }));

    connection.sendDisconnect();
    ASSERT_TRUE(disconnected.wait(15000));
}

TEST(DaemonProgramTest, StopsCleanlyOnSigtermAndSigint)
{
    // The daemon lives inside the loop, so each signal meets a freshly started daemon.
    for (const int signal : { SIGTERM, SIGINT }) {
        SimulatedDaemon daemon;
        ASSERT_TRUE(daemon.start());
        // All four sockets must exist before the signal, so their absence afterwards shows the
        // daemon removed them.
        ASSERT_TRUE(QFile::exists(daemon.socketName()));
        ASSERT_TRUE(QFile::exists(daemon.sharedSocketName()));
        ASSERT_TRUE(QFile::exists(daemon.place().exclusionSocketName()));
        ASSERT_TRUE(QFile::exists(daemon.place().sharedExclusionSocketName()));
        ::kill(static_cast<pid_t>(daemon.process().processId()), signal);
        ASSERT_TRUE(daemon.process().waitForFinished(15000));
        // A normal exit with code 0 means the daemon handled the signal and did not die of it.
        EXPECT_EQ(daemon.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(daemon.process().exitCode(), 0);
        EXPECT_TRUE(daemon.waitForOutput("[DAEMON] Stopped"));
        // Its sockets go with it.
        EXPECT_FALSE(QFile::exists(daemon.socketName()));
        EXPECT_FALSE(QFile::exists(daemon.sharedSocketName()));
        EXPECT_FALSE(QFile::exists(daemon.place().exclusionSocketName()));
        EXPECT_FALSE(QFile::exists(daemon.place().sharedExclusionSocketName()));
    }
}

TEST(DaemonProgramTest, LogsIntoTheGivenDirectoryOnly)
{
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    EXPECT_EQ(daemon.stop(), 0);
    const QStringList files = QDir(daemon.logDirectory()).entryList(QDir::Files);
    // Exactly one file: the daemon writes nothing else into its log directory.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.constFirst().startsWith(QStringLiteral("lumenharbord.")));
    QFile log(QDir(daemon.logDirectory()).filePath(files.constFirst()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Everything echoed, from the start to the stop, and under this daemon's own socket name.
    EXPECT_TRUE(text.contains("Started with the simulated engine"));
    EXPECT_TRUE(text.contains("[DAEMON] Stopped"));
    // The log line under the daemon's own suffix shows it logged under this daemon's socket name.
    EXPECT_TRUE(text.contains(daemon.nameSuffix().toUtf8())) << text.toStdString();
}

// Root's log never goes into a directory another user owns: the daemon serves, its lines go to
// standard output only, and standard error says why once.
TEST(DaemonProgramTest, LogDirectoryOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a directory to another user needs root";
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString theirs = root.filePath(QStringLiteral("theirs"));
    const QByteArray encoded = QFile::encodeName(theirs);
    // The directory is created by root and then handed to uid and gid 65534 with lchown, so
    // another user owns it.
    ASSERT_EQ(::mkdir(encoded.constData(), 0755), 0);
    ASSERT_EQ(::lchown(encoded.constData(), 65534, 65534), 0);

    // The last --log-directory is the one the daemon takes.
    SimulatedDaemon daemon({ QStringLiteral("--log-directory"), theirs });
    ASSERT_TRUE(daemon.start()) << daemon.output().toStdString();
    EXPECT_EQ(daemon.stop(), 0);
    // On failure the message lists whatever the daemon left in the directory.
    EXPECT_TRUE(QDir(theirs).isEmpty())
        << QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    const QByteArray errors = daemon.process().readAllStandardError();
    // Exactly once: the reason is given a single time, not once for each line logged.
    EXPECT_EQ(errors.count("Log lines go to standard output only"), 1) << errors.toStdString();
    EXPECT_TRUE(daemon.output().contains("[DAEMON] Stopped"));
}

TEST(DaemonProgramTest, ReplacesAStaleSocketButNeverALiveOne)
{
    // Not started yet; its socket name is already known, so the stale file can be made first.
    SimulatedDaemon first;
    // What a crashed daemon leaves behind: a socket file nobody listens on.
    {
        const QByteArray name = QFile::encodeName(first.socketName());
        // Zero-initialized, so a path shorter than sun_path keeps a terminating zero after the
        // copy.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the socket file; closing the descriptor right after leaves the file with no
        // listener, like a crashed daemon.
        ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(descriptor);
    }
    ASSERT_TRUE(QFile::exists(first.socketName()));
    ASSERT_TRUE(first.start()) << first.output().toStdString();

    // A second daemon on the same name refuses to start and leaves the first one serving.
    QProcess second;
    // Same suffix and directories as the first daemon, so both aim at the same socket name.
    second.start(TestPaths::program(QStringLiteral("lumenharbord")),
        { QStringLiteral("--simulate"), QStringLiteral("--name-suffix"), first.nameSuffix(),
            QStringLiteral("--socket-directory"), first.place().directory(), QStringLiteral("--log-directory"),
            first.logDirectory() });
    ASSERT_TRUE(second.waitForFinished(15000));
    // Exit code 1 is a refused start, distinct from the 2 that DaemonArgumentsTest expects for bad
    // arguments.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardOutput().contains("Another daemon already listens"));
    // The first daemon's socket was not taken over: it still listens, and a peer below still gets
    // READY.
    EXPECT_TRUE(LocalSocketFile::isListening(first.socketName()));
    const PeerResult peer = runPeer(first.socketName(), { QStringLiteral("hello") });
    EXPECT_EQ(peer.types(), QStringList({ QStringLiteral("READY") }));
}

namespace {

// What another local user (or a crash) may leave at the daemon's socket name, kept alive while
// the daemon starts.
struct Leftovers {
    // Holds link targets and the live socket, away from the shared socket name.
    QTemporaryDir directory;
    // Descriptors opened by a case, closed only in the destructor, so listeners and clients stay
    // open while the daemon starts.
    std::vector<int> descriptors;
    // Kept alive for the whole test, so the link's target is a socket that still listens.
    std::unique_ptr<QLocalServer> server;

    // Created only by cases that write it; otherwise a link to it dangles.
    QString target() const { return directory.filePath(QStringLiteral("target")); }
    ~Leftovers()
    {
        for (const int descriptor : descriptors) {
            ::close(descriptor);
        }
    }
};

// Zero-initialized, so the path copied in ends with a zero when shorter than sun_path.
sockaddr_un addressOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

// Only root can change the owner, so without root the leftover stays the test user's. lchown
// changes the link itself, not its target. An ASSERT here returns only from this helper.
void giveToNobody(const QString& path)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
}

struct SocketLeftoverCase {
    const char* name;
    // Creates the leftover at path, storing anything that must outlive the case in leftovers.
    std::function<void(const QString& path, Leftovers& leftovers)> leave;
};

} // namespace

class DaemonSocketLeftoverTest : public ::testing::TestWithParam<SocketLeftoverCase> { };

TEST_P(DaemonSocketLeftoverTest, NeitherKeepsTheDaemonFromStartingNorIsFollowed)
{
    Leftovers leftovers;
    // Constructed but not started, so its shared name is known and the leftover can be placed
    // there first.
    SimulatedDaemon daemon;
    // The shared name in /tmp, where any user may leave something.
    const QString name = daemon.sharedSocketName();
    GetParam().leave(name, leftovers);
    // Recorded before start so the check below can tell whether the daemon created the target.
    const QFileInfo targetBefore(leftovers.target());
    struct stat before { };
    // lstat describes the name itself and does not follow a link; its type, inode and owner are
    // compared after the daemon starts.
    ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &before), 0);

    ASSERT_TRUE(daemon.start()) << daemon.output().toStdString();
    const PeerResult peer = runPeer(name, { QStringLiteral("hello") });
    EXPECT_EQ(peer.types(), QStringList({ QStringLiteral("READY") })) << peer.output.toStdString();

    // A link's target is exactly as it was: not created, not replaced, not written.
    const QFileInfo targetAfter(leftovers.target());
    EXPECT_EQ(targetAfter.exists(), targetBefore.exists());
    // Only the LinkToAFileOfRoot case makes the target a file, holding "precious".
    if (targetBefore.isFile()) {
        QFile file(leftovers.target());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("precious"));
    }
    if (leftovers.server) {
        EXPECT_TRUE(LocalSocketFile::isListening(leftovers.server->fullServerName()));
    }
    // Anything but a socket was moved aside, itself (the same inode), not destroyed.
    const QFileInfo shared(name);
    // System and Hidden make the listing include sockets, FIFOs and hidden names, so anything
    // moved aside is found.
    const QStringList aside = QDir(shared.path())
                                  .entryList({ shared.fileName() + QStringLiteral(".moved-*") },
                                      QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only the full-backlog listener is a socket itself; a link to a live socket lstats as a link,
    // so it is expected to be moved aside.
    if (S_ISSOCK(before.st_mode)) {
        EXPECT_EQ(aside, QStringList());
    } else {
        // Exactly one entry, with the original inode and owner: the leftover was renamed, not
        // copied or recreated.
        ASSERT_EQ(aside.size(), 1);
        struct stat after { };
        ASSERT_EQ(::lstat(QFile::encodeName(QDir(shared.path()).filePath(aside.constFirst())).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
    }

    EXPECT_EQ(daemon.stop(), 0);
    // exists follows links, so the isSymLink check is what catches a dangling link left at the
    // name.
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    // Removes what was moved aside, so nothing stays at the shared name in /tmp for later tests.
    for (const QString& entry : aside) {
        const QFileInfo kept(QDir(shared.path()).filePath(entry));
        // Never through a link.
        if (kept.isDir() && !kept.isSymLink()) {
            QDir(kept.filePath()).removeRecursively();
        } else {
            // QFile::remove on a link deletes the link, not its target.
            QFile::remove(kept.filePath());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Leftovers, DaemonSocketLeftoverTest,
    ::testing::Values(SocketLeftoverCase { "DirectoryOfAnotherUser",
                          [](const QString& path, Leftovers&) {
                              // A directory occupies the socket's name.
                              ASSERT_TRUE(QDir().mkdir(path));
                              giveToNobody(path);
                          } },
        SocketLeftoverCase { "RegularFileOfAnotherUser",
            [](const QString& path, Leftovers&) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("in the way");
                file.close();
                giveToNobody(path);
            } },
        SocketLeftoverCase { "DanglingLink",
            [](const QString& path, Leftovers& leftovers) {
                // The target is never created, so the link dangles.
                ASSERT_TRUE(QFile::link(leftovers.target(), path));
                giveToNobody(path);
            } },
        SocketLeftoverCase { "LinkToAFileOfRoot",
            [](const QString& path, Leftovers& leftovers) {
                QFile file(leftovers.target());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("precious");
                file.close();
                ASSERT_TRUE(QFile::link(leftovers.target(), path));
                giveToNobody(path);
            } },
        SocketLeftoverCase { "LinkToALiveSocket",
            [](const QString& path, Leftovers& leftovers) {
                // A real listener in the leftovers directory; the name gets only a link to it.
                leftovers.server = std::make_unique<QLocalServer>();
                ASSERT_TRUE(leftovers.server->listen(leftovers.directory.filePath(QStringLiteral("live"))));
                ASSERT_TRUE(QFile::link(leftovers.server->fullServerName(), path));
                giveToNobody(path);
            } },
        SocketLeftoverCase { "ListenerWithAFullBacklog",
            [](const QString& path, Leftovers& leftovers) {
                // A listener that never accepts: a blocking connect to it never returns.
                const sockaddr_un address = addressOf(path);
                const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
                leftovers.descriptors.push_back(listener);
                ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
                // A backlog of 0 with no accept call lets the queue fill after very few
                // connections.
                ASSERT_EQ(::listen(listener, 0), 0);
                giveToNobody(path);
                // Non-blocking clients connect until one is refused, or at most eight; each
                // descriptor is kept so the queue stays full.
                for (int i = 0; i < 8; ++i) {
                    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    leftovers.descriptors.push_back(client);
                    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
                        break;
                    }
                }
            } }),
    [](const ::testing::TestParamInfo<SocketLeftoverCase>& info) { return std::string(info.param.name); });

struct BadArgumentsCase {
    const char* name;
    QStringList arguments;
};

class DaemonArgumentsTest : public ::testing::TestWithParam<BadArgumentsCase> { };

TEST_P(DaemonArgumentsTest, AreRefusedBeforeAnythingStarts)
{
    QProcess daemon;
    daemon.start(TestPaths::program(QStringLiteral("lumenharbord")), GetParam().arguments);
    ASSERT_TRUE(daemon.waitForFinished(15000));
    // Exit code 2 marks refused arguments, distinct from the 1 of a refused start.
    EXPECT_EQ(daemon.exitCode(), 2);
    EXPECT_FALSE(daemon.readAllStandardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, DaemonArgumentsTest,
    ::testing::Values(BadArgumentsCase { "RelativeRunDirectory", { "--run-directory", "run" } },
        BadArgumentsCase { "RelativeStateDirectory", { "--state-directory", "state" } },
        BadArgumentsCase { "RelativeProgram", { "--openvpn", "openvpn" } },
        BadArgumentsCase { "RelativeLogDirectory", { "--simulate", "--log-directory", "logs" } },
        BadArgumentsCase { "SuffixWithSlash", { "--simulate", "--name-suffix", "/../../etc/x" } },
        BadArgumentsCase { "SuffixWithDots", { "--simulate", "--name-suffix", "..x" } },
        BadArgumentsCase { "SuffixWithFinalLineFeed", { "--simulate", "--name-suffix", "ok\n" } },
        BadArgumentsCase { "UnknownOption", { "--simulate", "--tunnel" } },
        BadArgumentsCase { "StrayArgument", { "--simulate", "now" } }),
    [](const ::testing::TestParamInfo<BadArgumentsCase>& info) { return std::string(info.param.name); });

TEST(DaemonProgramTest, SimulatedDaemonRemembersTheExcludedProcessesOfEachUser)
{
    SimulatedDaemon daemon;
    ASSERT_TRUE(daemon.start());
    const QString socketName = daemon.place().sharedExclusionSocketName();

    // The launcher asks for its held child, which runs once excluded.
    QProcess launcher;
    // Started without waiting, since the launcher holds its child; it runs until the test kills
    // it.
    launcher.start(TestPaths::python(),
        peerArguments(socketName, { QStringLiteral("launch"), QStringLiteral("/bin/sleep"), QStringLiteral("30") }));
    ASSERT_TRUE(launcher.waitForStarted());
    // Listing only after the daemon logs that the child runs, so the list is not read before it
    // holds the entry.
    ASSERT_TRUE(daemon.waitForOutput("runs outside the tunnel"));
    PeerResult listed = runPeer(
        socketName, { QStringLiteral("request"), QStringLiteral("--json"), QStringLiteral("{\"request\": \"list\"}") });
    ASSERT_EQ(listed.messages.size(), 2) << listed.output.toStdString();
    // The first message is the reply; its "processes" list must hold only the sleeper.
    const QVariantList processes = listed.messages.first().value(QStringLiteral("processes")).toList();
    ASSERT_EQ(processes.size(), 1) << listed.output.toStdString();
    const QVariantMap sleeper = processes.first().toMap();
    EXPECT_EQ(sleeper.value(QStringLiteral("name")).toString(), QStringLiteral("sleep"));
    EXPECT_EQ(sleeper.value(QStringLiteral("command")).toString(), QStringLiteral("/bin/sleep 30"));

    // The pid from the list is what the "end" request names, and what the daemon must answer with
    // in "ended".
    const int pid = sleeper.value(QStringLiteral("pid")).toInt();
    const PeerResult ended = runPeer(socketName,
        { QStringLiteral("request"), QStringLiteral("--json"),
            QStringLiteral("{\"request\": \"end\", \"pid\": %1}").arg(pid) });
    ASSERT_FALSE(ended.messages.isEmpty()) << ended.output.toStdString();
    EXPECT_EQ(ended.messages.first().value(QStringLiteral("ended")).toInt(), pid);
    listed = runPeer(
        socketName, { QStringLiteral("request"), QStringLiteral("--json"), QStringLiteral("{\"request\": \"list\"}") });
    ASSERT_FALSE(listed.messages.isEmpty()) << listed.output.toStdString();
    // After "end" the daemon no longer lists the process.
    EXPECT_TRUE(listed.messages.first().value(QStringLiteral("processes")).toList().isEmpty());

    // The simulation moves nothing: ending it leaves the process running, as the user asked.
    EXPECT_EQ(launcher.state(), QProcess::Running);
    // The launcher is killed, and the sleeper by its pid, since the simulation left it running.
    launcher.kill();
    launcher.waitForFinished();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}
