// Routes kept outside a tunnel whose routes cover them (the local subnets, and everything for marked
// traffic), in a network namespace of the test's own (root; it skips otherwise): a "LAN" link and a
// "tunnel" link joined to nothing, the tunnel holding routes more specific than the LAN's. What
// counts is the kernel's answer to `ip route get`, before, while and after the rules are in place.
#include "routing/OutsideTunnelRoutes.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString run(const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess ip;
    ip.start(QStringLiteral("/usr/sbin/ip"), arguments);
    ip.waitForFinished(10000);
    if (exitCode) {
        *exitCode = ip.exitStatus() == QProcess::NormalExit ? ip.exitCode() : -1;
    }
    return QString::fromUtf8(ip.readAllStandardOutput() + ip.readAllStandardError());
}

// The interface the kernel would send to `address` by (a packet carrying `mark`, when given).
QString deviceFor(const QString& address, std::optional<quint32> mark = std::nullopt)
{
    QStringList arguments { QStringLiteral("route"), QStringLiteral("get"), address };
    if (mark) {
        arguments << QStringLiteral("mark") << QString::number(*mark);
    }
    const QStringList words = run(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int at = words.indexOf(QStringLiteral("dev"));
    return at >= 0 && at + 1 < words.size() ? words.at(at + 1) : QStringLiteral("unreachable");
}

class OutsideTunnelRoutesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0) {
            s_isolated = setUpLinks();
        }
    }

    void SetUp() override
    {
        if (!s_isolated) {
            GTEST_SKIP() << "a network namespace of its own needs root and veth";
        }
    }

    void TearDown() override
    {
        QString problem;
        // Whatever a test left, the next one starts without it.
        OutsideTunnelRoutes(identity).remove(&problem);
    }

    static bool setUpLinks()
    {
        const QList<QStringList> commands {
            { "link", "set", "lo", "up" },
            { "link", "add", "lan0", "type", "veth", "peer", "name", "lan0peer" },
            { "link", "add", "tun9", "type", "veth", "peer", "name", "tun9peer" },
            { "link", "set", "lan0", "up" },
            { "link", "set", "lan0peer", "up" },
            { "link", "set", "tun9", "up" },
            { "link", "set", "tun9peer", "up" },
            { "addr", "add", "192.168.77.2/24", "dev", "lan0" },
            { "addr", "add", "fd77::2/64", "dev", "lan0", "nodad" },
            { "addr", "add", "10.9.0.2/24", "dev", "tun9" },
            // What a server pushes: the LAN's halves, more specific than the LAN itself, and the
            // default route in halves.
            { "route", "add", "192.168.77.0/25", "dev", "tun9" },
            { "route", "add", "192.168.77.128/25", "dev", "tun9" },
            { "route", "add", "0.0.0.0/1", "dev", "tun9" },
            { "route", "add", "128.0.0.0/1", "dev", "tun9" },
            { "-6", "route", "add", "fd77::/65", "dev", "tun9" },
            { "-6", "route", "add", "fd77::8000:0:0:0/65", "dev", "tun9" },
            // The LAN's router, which the halves above take precedence over.
            { "route", "add", "default", "via", "192.168.77.1", "dev", "lan0" },
            { "-6", "route", "add", "default", "via", "fd77::1", "dev", "lan0" },
            { "-6", "route", "add", "::/1", "dev", "tun9" },
            { "-6", "route", "add", "8000::/1", "dev", "tun9" },
        };
        for (const QStringList& command : commands) {
            int exitCode = -1;
            const QString output = run(command, &exitCode);
            if (exitCode != 0) {
                std::cerr << "ip " << command.join(' ').toStdString() << ": " << output.toStdString() << "\n";
                return false;
            }
        }
        return true;
    }

    QString rules() const
    {
        return run({ QStringLiteral("rule"), QStringLiteral("show") })
            + run({ QStringLiteral("-6"), QStringLiteral("rule"), QStringLiteral("show") });
    }

    static bool s_isolated;
    const OutsideTunnelRoutes::Identity identity = OutsideTunnelRoutes::identityFor(QStringLiteral("lumenharbor_t"));
};

bool OutsideTunnelRoutesTest::s_isolated = false;

// Where each address goes, in order: without the rules, with them, and once they are removed.
struct RouteCase {
    const char* name;
    QString address;
    QString before;
    QString kept;
};

class OutsideTunnelRoutesCaseTest : public OutsideTunnelRoutesTest, public ::testing::WithParamInterface<RouteCase> { };

TEST_P(OutsideTunnelRoutesCaseTest, LocalSubnetsLeaveByTheirOwnLinkOnlyWhileKept)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(deviceFor(c.address), c.before);
    OutsideTunnelRoutes routes(identity);
    QString problem;
    const std::optional<QStringList> kept = routes.apply(QStringLiteral("tun9"), &problem);
    ASSERT_TRUE(kept) << problem.toStdString();
    EXPECT_TRUE(routes.isApplied());
    EXPECT_EQ(deviceFor(c.address), c.kept) << rules().toStdString();
    ASSERT_TRUE(routes.remove(&problem)) << problem.toStdString();
    EXPECT_FALSE(routes.isApplied());
    EXPECT_EQ(deviceFor(c.address), c.before);
}

INSTANTIATE_TEST_SUITE_P(Addresses, OutsideTunnelRoutesCaseTest,
    ::testing::Values(
        // The printer beside the machine: into the tunnel by the pushed halves, back on its link.
        RouteCase { "LANHostUnderAPushedRoute", QStringLiteral("192.168.77.9"), QStringLiteral("tun9"),
            QStringLiteral("lan0") },
        RouteCase { "LANHostUnderTheOtherHalf", QStringLiteral("192.168.77.200"), QStringLiteral("tun9"),
            QStringLiteral("lan0") },
        RouteCase { "IPv6LANHost", QStringLiteral("fd77::9"), QStringLiteral("tun9"), QStringLiteral("lan0") },
        // Private but not local: nothing of the LAN leads there, the tunnel keeps it.
        RouteCase {
            "PrivateAddressBeyondTheLAN", QStringLiteral("10.50.0.1"), QStringLiteral("tun9"), QStringLiteral("tun9") },
        // The tunnel's own subnet is private too, and stays the tunnel's.
        RouteCase { "TheTunnelsOwnSubnet", QStringLiteral("10.9.0.1"), QStringLiteral("tun9"), QStringLiteral("tun9") },
        // Everything else is not touched.
        RouteCase { "PublicAddress", QStringLiteral("198.51.100.1"), QStringLiteral("tun9"), QStringLiteral("tun9") }),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(OutsideTunnelRoutesTest, SaysWhichSubnetsItKeepsAndTakesThemAgain)
{
    OutsideTunnelRoutes routes(identity);
    QString problem;
    std::optional<QStringList> kept = routes.apply(QStringLiteral("tun9"), &problem);
    ASSERT_TRUE(kept) << problem.toStdString();
    EXPECT_TRUE(kept->contains(QStringLiteral("192.168.77.0/24"))) << kept->join(',').toStdString();
    EXPECT_TRUE(kept->contains(QStringLiteral("fd77::/64"))) << kept->join(',').toStdString();
    for (const QString& subnet : *kept) {
        EXPECT_FALSE(subnet.startsWith(QStringLiteral("10.9."))) << "the tunnel's own route stays out";
    }
    // One rule per range and family, at the instance's priority.
    EXPECT_EQ(rules().count(QStringLiteral("lookup %1").arg(identity.table)), 6) << rules().toStdString();

    // Taken again (the tunnel came back): the same rules, not twice as many.
    kept = routes.apply(QStringLiteral("tun9"), &problem);
    ASSERT_TRUE(kept) << problem.toStdString();
    EXPECT_EQ(rules().count(QStringLiteral("lookup %1").arg(identity.table)), 6) << rules().toStdString();
}

TEST_F(OutsideTunnelRoutesTest, ADaemonStartedAgainRemovesWhatTheLastOneLeft)
{
    QString problem;
    {
        OutsideTunnelRoutes crashed(identity);
        ASSERT_TRUE(crashed.apply(QStringLiteral("tun9"), &problem)) << problem.toStdString();
    }
    EXPECT_EQ(deviceFor(QStringLiteral("192.168.77.9")), QStringLiteral("lan0")) << "left in place by the destructor";

    // Another instance's rules are not this one's to remove.
    const OutsideTunnelRoutes::Identity other = OutsideTunnelRoutes::identityFor(QStringLiteral("lumenharbor_other"));
    ASSERT_NE(other.table, identity.table);
    OutsideTunnelRoutes otherRoutes(other);
    ASSERT_TRUE(otherRoutes.remove(&problem)) << problem.toStdString();
    EXPECT_EQ(deviceFor(QStringLiteral("192.168.77.9")), QStringLiteral("lan0"));

    OutsideTunnelRoutes again(identity);
    ASSERT_TRUE(again.remove(&problem)) << problem.toStdString();
    EXPECT_EQ(deviceFor(QStringLiteral("192.168.77.9")), QStringLiteral("tun9"));
    EXPECT_FALSE(rules().contains(QStringLiteral("lookup %1").arg(identity.table))) << rules().toStdString();
    EXPECT_TRUE(run(
        { QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("table"), QString::number(identity.table) })
                    .trimmed()
                    .isEmpty());
}

TEST_F(OutsideTunnelRoutesTest, MarkedTrafficLeavesByTheLinkAndEverythingElseByTheTunnel)
{
    const OutsideTunnelRoutes::Identity marked
        = OutsideTunnelRoutes::markedIdentityFor(QStringLiteral("lumenharbor_t"));
    ASSERT_NE(marked.table, identity.table);
    ASSERT_LT(marked.priority, identity.priority);
    const quint32 mark = marked.table;
    const QStringList addresses { QStringLiteral("198.51.100.1"), QStringLiteral("192.168.77.9"),
        QStringLiteral("10.50.0.1"), QStringLiteral("2001:db8::1"), QStringLiteral("fd77::9") };
    for (const QString& address : addresses) {
        ASSERT_EQ(deviceFor(address, mark), QStringLiteral("tun9")) << address.toStdString();
    }

    OutsideTunnelRoutes routes(marked, mark);
    QString problem;
    const std::optional<QStringList> kept = routes.apply(QStringLiteral("tun9"), &problem);
    ASSERT_TRUE(kept) << problem.toStdString();
    EXPECT_TRUE(kept->contains(QStringLiteral("default"))) << kept->join(',').toStdString();
    // One rule per family.
    EXPECT_EQ(rules().count(QStringLiteral("lookup %1").arg(marked.table)), 2) << rules().toStdString();
    for (const QString& address : addresses) {
        EXPECT_EQ(deviceFor(address, mark), QStringLiteral("lan0")) << address.toStdString();
        EXPECT_EQ(deviceFor(address), QStringLiteral("tun9")) << "unmarked: " << address.toStdString();
        EXPECT_EQ(deviceFor(address, mark + 1), QStringLiteral("tun9")) << "another mark: " << address.toStdString();
    }

    ASSERT_TRUE(routes.remove(&problem)) << problem.toStdString();
    for (const QString& address : addresses) {
        EXPECT_EQ(deviceFor(address, mark), QStringLiteral("tun9")) << address.toStdString();
    }
    EXPECT_FALSE(rules().contains(QStringLiteral("lookup %1").arg(marked.table))) << rules().toStdString();
}

TEST_F(OutsideTunnelRoutesTest, MarkedTrafficTakesTheWayOutWhereTheTunnelTookTheDefaultRouteOver)
{
    // What openvpn does for a server that redirects the gateway without "def1".
    const auto replaceDefault = [](const QString& device, const QString& via) {
        QStringList arguments { QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("default") };
        if (!via.isEmpty()) {
            arguments << QStringLiteral("via") << via;
        }
        int exitCode = -1;
        run(arguments << QStringLiteral("dev") << device, &exitCode);
        return exitCode == 0;
    };
    ASSERT_TRUE(replaceDefault(QStringLiteral("tun9"), {}));
    struct Restore {
        std::function<void()> restore;
        ~Restore() { restore(); }
    } restore { [&] { replaceDefault(QStringLiteral("lan0"), QStringLiteral("192.168.77.1")); } };

    const OutsideTunnelRoutes::Identity marked
        = OutsideTunnelRoutes::markedIdentityFor(QStringLiteral("lumenharbor_t"));
    OutsideTunnelRoutes routes(marked, marked.table);
    QString problem;
    // Without the way out, nothing leads the marked traffic around the tunnel.
    ASSERT_TRUE(routes.apply(QStringLiteral("tun9"), &problem)) << problem.toStdString();
    EXPECT_EQ(deviceFor(QStringLiteral("198.51.100.1"), marked.table), QStringLiteral("tun9"));

    const OutsideTunnelRoutes::WayOut wayOut { AF_INET, static_cast<int>(::if_nametoindex("lan0")),
        QStringLiteral("192.168.77.1") };
    const std::optional<QStringList> kept = routes.apply(QStringLiteral("tun9"), &problem, wayOut);
    ASSERT_TRUE(kept) << problem.toStdString();
    EXPECT_TRUE(kept->contains(QStringLiteral("default")));
    EXPECT_EQ(deviceFor(QStringLiteral("198.51.100.1"), marked.table), QStringLiteral("lan0"));
    EXPECT_EQ(deviceFor(QStringLiteral("198.51.100.1")), QStringLiteral("tun9"));
    ASSERT_TRUE(routes.remove(&problem)) << problem.toStdString();
}

} // namespace
