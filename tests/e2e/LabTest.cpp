/*
 * Gives each end-to-end test its own TunnelLab: SetUp skips where the lab cannot run, brings it up
 * with the test's server lines and points the API variables at it. The query helpers run a command
 * in the client namespace through lab.runInClient and read its exit status, where 0 is success, or
 * its output.
 */
#include "LabTest.h"

#include "firewall/KillSwitch.h"
#include "openvpn/OpenVPNEngine.h"

const QString& LabTest::tunnelInterface = OpenVPNEngine::tunnelInterface;

void LabTest::SetUp()
{
    const QString reason = TunnelLab::unavailableReason();
    if (!reason.isEmpty()) {
        // GTEST_SKIP returns from SetUp, so the lab is never set up.
        GTEST_SKIP() << reason.toStdString();
    }
    QString problem;
    // serverLines() is virtual, so a subclass's lines are added here.
    lab.addServerLines(serverLines());
    // A fatal failure returns from SetUp; derived SetUps check HasFatalFailure before going on.
    ASSERT_TRUE(lab.setUp(&problem)) << problem.toStdString();
    // Client and daemons alike take the API host and its port from these; the kill switch lets that
    // host through. A literal address keeps name lookups out of it.
    const QByteArray apiURL = "https://" + TunnelLab::apiAddress.toUtf8() + ":8443/";
    qputenv("LUMENHARBOR_ACCOUNT_API", apiURL);
    qputenv("LUMENHARBOR_PLATFORM_API", apiURL);
}

QString LabTest::table() const
{
    return KillSwitch::tableName(suffix);
}

bool LabTest::ping(const QString& address) const
{
    // One packet, a one-second wait and no name lookups; ping exits 0 only when a reply came.
    return lab.runInClient({ QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"),
               QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"), address })
        == 0;
}

QByteArray LabTest::clientResolver() const
{
    QByteArray output;
    // The exit status is ignored: a failed read gives whatever output there was, possibly empty.
    lab.runInClient({ QStringLiteral("cat"), QStringLiteral("/etc/resolv.conf") }, 10000, &output);
    return output;
}

bool LabTest::tunnelInterfaceExists() const
{
    return lab.runInClient({ QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("show"), tunnelInterface })
        == 0;
}

QByteArray LabTest::tables() const
{
    QByteArray output;
    lab.runInClient({ QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("tables") }, 10000, &output);
    return output;
}

bool LabTest::hasKillSwitchTable() const
{
    return lab.runInClient({ QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("table"),
               QStringLiteral("inet"), table() })
        == 0;
}
