// The OpenVPN engine as the daemon runs it, up to the start of openvpn: what it writes to root's log
// of the text a client chose, and where it writes the configuration with its keys.
#include "LogCapture.h"

#include "openvpn/OpenVPNEngine.h"
#include "service/DaemonLog.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LongTextCase {
    const char* name;
    QString uid;
    QString configurationName;
    QString configuration;
    // The part of the engine's line before the cut text.
    QString logged;
};

void PrintTo(const LongTextCase& longTextCase, std::ostream* out)
{
    *out << longTextCase.name;
}

class OpenVPNEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine looks after the kill switch's table from its start: a network namespace of
        // this test program's own keeps it away from the machine's.
        static const bool isolated = ::unshare(CLONE_NEWNET) == 0;
        if (!isolated) {
            GTEST_SKIP() << "a network namespace of its own needs root";
        }
        ASSERT_TRUE(m_root.isValid());
        // The engine's lines reach the process logger as they do in the daemon.
        DaemonLog::install();
    }

    OpenVPNEngine::Settings settings() const
    {
        OpenVPNEngine::Settings settings;
        // Never started: the engine's lines before and around the start are what this test reads.
        settings.program = m_root.filePath(QStringLiteral("no-openvpn"));
        settings.runDirectory = m_root.filePath(QStringLiteral("run"));
        settings.stateDirectory = m_root.filePath(QStringLiteral("state"));
        settings.resolverFile = m_root.filePath(QStringLiteral("resolv.conf"));
        return settings;
    }

    QTemporaryDir m_root;
};

class OpenVPNEngineLogTest : public OpenVPNEngineTest, public ::testing::WithParamInterface<LongTextCase> { };

} // namespace

TEST_P(OpenVPNEngineLogTest, CutsTheClientsTextInItsOwnLines)
{
    const LongTextCase& c = GetParam();
    const LogCapture capture;
    {
        OpenVPNEngine engine(settings());
        QSignalSpy disconnected(&engine, &VPNEngine::disconnected);
        const std::optional<OpenVPNConfigurationModel> configuration = OpenVPNConfigurationModel::create(
            c.uid, c.configurationName, c.configuration, std::nullopt, std::nullopt);
        ASSERT_TRUE(configuration.has_value());
        engine.connectVPN(*configuration);
        ASSERT_TRUE(!disconnected.isEmpty() || disconnected.wait(15000));
    }
    const QString expected = c.logged + QString(199, c.logged.back()) + QStringLiteral("\u2026 (299800 more)");
    EXPECT_EQ(capture.linesContaining(expected).size(), 1) << capture.text().left(2000).toStdString();
    for (const QString& line : capture.lines()) {
        EXPECT_LT(line.size(), 600) << line.left(600).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, OpenVPNEngineLogTest,
    ::testing::Values(
        LongTextCase { "UidOfARefusedConfiguration", QString(300000, QLatin1Char('u')), QStringLiteral("n"),
            QStringLiteral("client\nup /bin/sh\n"), QStringLiteral("Configuration for u") },
        LongTextCase { "NameOfAConfigurationStarted", QStringLiteral("uid-1"), QString(300000, QLatin1Char('n')),
            QStringLiteral("client\ndev tun\nremote 192.0.2.10 1194\n"), QStringLiteral("Tunnel for 'n") }),
    [](const ::testing::TestParamInfo<LongTextCase>& info) { return std::string(info.param.name); });

// A run directory of another user is refused: the configuration, with whatever keys it holds, is never written
// into it, and the attempt ends with an error.
TEST_F(OpenVPNEngineTest, RunDirectoryOfAnotherUserGetsNothing)
{
    OpenVPNEngine::Settings own = settings();
    const QByteArray run = QFile::encodeName(own.runDirectory);
    ASSERT_EQ(::mkdir(run.constData(), 0755), 0);
    ASSERT_EQ(::lchown(run.constData(), 65534, 65534), 0);

    OpenVPNEngine engine(own);
    QSignalSpy error(&engine, &VPNEngine::error);
    QSignalSpy disconnected(&engine, &VPNEngine::disconnected);
    engine.connectVPN(*OpenVPNConfigurationModel::create(QStringLiteral("uid-1"), QStringLiteral("Harbor"),
        QStringLiteral("client\ndev tun\nremote 192.0.2.10 1194\n"), std::nullopt, std::nullopt));
    ASSERT_TRUE(!disconnected.isEmpty() || disconnected.wait(15000));
    EXPECT_EQ(error.count(), 1);
    EXPECT_TRUE(QDir(own.runDirectory).isEmpty());
    struct stat status { };
    ASSERT_EQ(::stat(run.constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}
