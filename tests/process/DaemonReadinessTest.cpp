// How lumenharbord tells whoever started it that it serves clients: a line on a descriptor of the
// starter's (--ready-fd) and systemd's notification socket (the unit's Type=notify).
#include "TestPaths.h"

#include "ipc/ClientEndpoint.h"
#include "ipc/LocalSocketFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int waitMs = 15000;

// A pipe whose write end the daemon inherits; the read end stays here.
class ReadyPipe {
public:
    ReadyPipe()
    {
        int ends[2] = { -1, -1 };
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            m_read = ends[0];
            m_write = ends[1];
            // Only the write end goes to the child.
            ::fcntl(m_write, F_SETFD, 0);
        }
    }
    ~ReadyPipe()
    {
        closeWriteEnd();
        if (m_read >= 0) {
            ::close(m_read);
        }
    }
    ReadyPipe(const ReadyPipe&) = delete;
    ReadyPipe& operator=(const ReadyPipe&) = delete;

    bool isValid() const { return m_read >= 0 && m_write >= 0; }
    int writeEnd() const { return m_write; }
    // Once the child has it, the test must not hold the write end open itself, or it would never see
    // end-of-file.
    void closeWriteEnd()
    {
        if (m_write >= 0) {
            ::close(m_write);
            m_write = -1;
        }
    }
    // Everything written until end-of-file; nullopt when the end did not come in time.
    std::optional<QByteArray> readToEnd(int timeoutMs) const
    {
        QByteArray text;
        pollfd entry { m_read, POLLIN, 0 };
        for (;;) {
            const int ready = ::poll(&entry, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return std::nullopt;
            }
            char buffer[64];
            const ssize_t count = ::read(m_read, buffer, sizeof(buffer));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return text;
            }
            text.append(buffer, static_cast<int>(count));
        }
    }

private:
    int m_read = -1;
    int m_write = -1;
};

// A simulated daemon on names and a log directory of the test's own.
class ReadinessDaemon {
public:
    ReadinessDaemon()
        : m_logs(QDir::tempPath() + QStringLiteral("/lumenharbord-ready-logs-XXXXXX"))
    {
        static int counter = 0;
        m_nameSuffix = QStringLiteral(".ready-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    ~ReadinessDaemon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(waitMs)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
        QFile::remove(socketName());
        QFile::remove(TestPaths::daemonSocketPlace(m_nameSuffix).socketName());
    }

    QString socketName() const { return ClientEndpoint::socketName(m_nameSuffix); }
    QProcess& process() { return m_process; }

    // Names and directories of this daemon, without the descriptor.
    QStringList arguments() const
    {
        QStringList arguments { QStringLiteral("--simulate"), QStringLiteral("--name-suffix"), m_nameSuffix,
            QStringLiteral("--socket-directory"), TestPaths::daemonSocketPlace(m_nameSuffix).directory(),
            QStringLiteral("--log-directory"), m_logs.path() };
        if (::geteuid() != 0) {
            arguments << QStringLiteral("--client-group") << QStringLiteral("root");
        }
        return arguments;
    }

    void start(
        const QStringList& extra, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(TestPaths::program(QStringLiteral("lumenharbord")), arguments() + extra);
        m_process.waitForStarted(waitMs);
    }

private:
    QTemporaryDir m_logs;
    QString m_nameSuffix;
    QProcess m_process;
};

} // namespace

TEST(DaemonReadinessTest, WritesTheLineToTheDescriptorOnceItServes)
{
    ReadyPipe pipe;
    ASSERT_TRUE(pipe.isValid());
    ReadinessDaemon daemon;
    daemon.start({ QStringLiteral("--ready-fd"), QString::number(pipe.writeEnd()) });
    pipe.closeWriteEnd();

    const std::optional<QByteArray> text = pipe.readToEnd(waitMs);
    ASSERT_TRUE(text.has_value()) << "the daemon neither wrote nor closed the descriptor";
    EXPECT_EQ(*text, QByteArray("READY=1\n"));
    // Ready means served: the socket listens already, and the daemon runs on.
    EXPECT_TRUE(LocalSocketFile::isListening(daemon.socketName()));
    EXPECT_EQ(daemon.process().state(), QProcess::Running);
}

TEST(DaemonReadinessTest, AFailedStartClosesTheDescriptorWithoutAWord)
{
    ReadinessDaemon first;
    ReadyPipe firstPipe;
    ASSERT_TRUE(firstPipe.isValid());
    first.start({ QStringLiteral("--ready-fd"), QString::number(firstPipe.writeEnd()) });
    firstPipe.closeWriteEnd();
    ASSERT_EQ(firstPipe.readToEnd(waitMs), std::optional<QByteArray>("READY=1\n"));

    // A second daemon on the same names refuses to start.
    ReadyPipe pipe;
    ASSERT_TRUE(pipe.isValid());
    QProcess second;
    second.start(TestPaths::program(QStringLiteral("lumenharbord")),
        first.arguments() + QStringList { QStringLiteral("--ready-fd"), QString::number(pipe.writeEnd()) });
    ASSERT_TRUE(second.waitForStarted(waitMs));
    pipe.closeWriteEnd();
    const std::optional<QByteArray> text = pipe.readToEnd(waitMs);
    ASSERT_TRUE(text.has_value()) << "the failed daemon kept the descriptor open";
    EXPECT_TRUE(text->isEmpty()) << text->toStdString();
    ASSERT_TRUE(second.waitForFinished(waitMs));
    EXPECT_EQ(second.exitCode(), 1);
}

TEST(DaemonReadinessTest, NotifiesSystemdOnceItServes)
{
    // systemd's end: a datagram socket whose path the daemon finds in NOTIFY_SOCKET.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("notify")));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(path));
    ReadinessDaemon daemon;
    daemon.start({}, environment);

    pollfd entry { listener, POLLIN, 0 };
    ASSERT_EQ(::poll(&entry, 1, waitMs), 1) << "no notification came";
    char buffer[256] = {};
    const ssize_t count = ::recv(listener, buffer, sizeof(buffer) - 1, 0);
    ::close(listener);
    ASSERT_GT(count, 0);
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(count)), QByteArray("READY=1"));
    EXPECT_TRUE(LocalSocketFile::isListening(daemon.socketName()));
}

class DaemonReadyDescriptorArgumentTest : public ::testing::TestWithParam<const char*> { };

TEST_P(DaemonReadyDescriptorArgumentTest, IsRefusedBeforeAnythingStarts)
{
    QProcess daemon;
    daemon.start(TestPaths::program(QStringLiteral("lumenharbord")),
        { QStringLiteral("--simulate"), QStringLiteral("--ready-fd"), QString::fromLatin1(GetParam()) });
    ASSERT_TRUE(daemon.waitForFinished(waitMs));
    EXPECT_EQ(daemon.exitCode(), 2);
    EXPECT_TRUE(daemon.readAllStandardError().contains("--ready-fd"));
}

// The standard three stay the log's; a descriptor the daemon was not given is not its to write to.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, DaemonReadyDescriptorArgumentTest, ::testing::Values("0", "1", "2", "-1", "987", "three", ""));
