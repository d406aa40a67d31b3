// `lumenharbord --remove-kill-switch`, which the package's removal and the demo scripts call: it
// removes the table of the instance its name suffix names, and nothing else. Root only, in a network
// namespace of the test's own, so that no table of the machine is touched.
#include "TestPaths.h"

#include "firewall/KillSwitch.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct RemovalCase {
    const char* name;
    const char* suffix;
    // Another instance's suffix, whose table must stay.
    const char* otherSuffix;
    bool ownTableThere;
};

} // namespace

class DaemonKillSwitchRemovalTest : public ::testing::TestWithParam<RemovalCase> { };

TEST_P(DaemonKillSwitchRemovalTest, RemovesThisInstancesTableOnly)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "nftables tables need root";
    }
    const QString own = KillSwitch::tableName(QString::fromLatin1(GetParam().suffix));
    const QString other = KillSwitch::tableName(QString::fromLatin1(GetParam().otherSuffix));
    // In the namespace: the tables before, the command, its exit code, the tables after.
    const QString script = QStringLiteral("set -e\n"
                                          "[ \"$5\" = 0 ] || nft add table inet \"$2\"\n"
                                          "nft add table inet \"$3\"\n"
                                          "status=0\n"
                                          "\"$1\" --remove-kill-switch --name-suffix \"$4\" || status=$?\n"
                                          "echo \"exit $status\"\n"
                                          "nft list tables\n");
    QProcess run;
    run.start(QStringLiteral("unshare"),
        { QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
            QStringLiteral("sh"), TestPaths::program(QStringLiteral("lumenharbord")), own, other,
            QString::fromLatin1(GetParam().suffix),
            GetParam().ownTableThere ? QStringLiteral("1") : QStringLiteral("0") });
    ASSERT_TRUE(run.waitForFinished(30000));
    const QByteArray output = run.readAllStandardOutput();
    if (run.exitCode() != 0 && !output.contains("exit ")) {
        GTEST_SKIP() << "no network namespace here: " << run.readAllStandardError().toStdString();
    }
    const QList<QByteArray> lines = output.split('\n');
    EXPECT_TRUE(lines.contains("exit 0")) << output.toStdString() << run.readAllStandardError().toStdString();
    EXPECT_FALSE(lines.contains("table inet " + own.toUtf8())) << output.toStdString();
    EXPECT_TRUE(lines.contains("table inet " + other.toUtf8())) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Instances, DaemonKillSwitchRemovalTest,
    ::testing::Values(RemovalCase { "TestInstanceBesideTheInstalledOne", ".removal-1", "", true },
        RemovalCase { "InstalledInstanceBesideATestOne", "", ".removal-1", true },
        RemovalCase { "SuffixesThatDifferInPunctuationOnly", "a.b", "a-b", true },
        RemovalCase { "NoTableIsNotAFailure", ".removal-2", "", false }),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });
