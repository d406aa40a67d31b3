// The table that marks the excluded applications' traffic, as the exact text nftables receives, and
// nftables' own check of it (checked only: nothing is loaded).
#include "firewall/ExcludedTraffic.h"
#include "exclusion/CgroupExclusionGroup.h"
#include "firewall/KillSwitch.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The tunnel interface the expected text names. It is dereferenced unchecked; the interface-name
// cases in the kill switch policy test accept this exact text.
const InterfaceName tunnel = *InterfaceName::parse(QStringLiteral("lumenharbor0"));

// The table is added, then deleted, then defined. Loading therefore replaces a table of that name
// whether or not one was there. Lookups to port 53 return before the mark is set, so they keep the
// normal route. Marked traffic that leaves by any interface but the tunnel is masqueraded to that
// interface's address.
TEST(ExcludedTrafficTest, MarksTheGroupsTrafficButItsLookupsAndGivesWhatLeavesAroundTheTunnelItsOwnAddress)
{
    // The group match is copied verbatim into the route chain. The same mark value appears where
    // it is set and where postrouting matches it, so both uses must stay equal.
    EXPECT_EQ(ExcludedTraffic::ruleset(
                  QStringLiteral("x"), QStringLiteral("socket cgroupv2 level 1 \"g\""), tunnel, 0x4c49abcd),
        QStringLiteral("add table inet x\n"
                       "delete table inet x\n"
                       "table inet x {\n"
                       "    chain route {\n"
                       "        type route hook output priority mangle; policy accept;\n"
                       "        meta l4proto { tcp, udp } th dport 53 return\n"
                       "        socket cgroupv2 level 1 \"g\" meta mark set 0x4c49abcd\n"
                       "    }\n"
                       "    chain postrouting {\n"
                       "        type nat hook postrouting priority srcnat; policy accept;\n"
                       "        meta mark 0x4c49abcd oifname != \"lumenharbor0\" masquerade\n"
                       "    }\n"
                       "}\n"));
}

// Every pair from the four suffixes is tried, the empty one and ones holding '.', '-' and '_'
// among them.
TEST(ExcludedTrafficTest, NamesItsTableApartFromEveryKillSwitchTable)
{
    for (const QString& suffix :
        { QString(), QStringLiteral("excluded"), QStringLiteral(".lab-1"), QStringLiteral("_excluded") }) {
        const QString table = KillSwitch::tableName(suffix);
        // nameFor takes the whole kill switch table name, not the suffix.
        const QString name = ExcludedTraffic::nameFor(table);
        EXPECT_FALSE(name.startsWith(KillSwitch::defaultTable)) << name.toStdString();
        for (const QString& other :
            { QString(), QStringLiteral("excluded"), QStringLiteral(".lab-1"), QStringLiteral("_excluded") }) {
            EXPECT_NE(name, KillSwitch::tableName(other));
            // With equal suffixes the two names are the same by construction, so only different
            // suffixes are compared.
            if (other != suffix) {
                EXPECT_NE(name, ExcludedTraffic::nameFor(KillSwitch::tableName(other)));
            }
        }
    }
}

TEST(ExcludedTrafficTest, NftablesAcceptsTheRules)
{
    // Without root the check is skipped rather than failed.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "nft --check needs root";
    }
    // nftables needs the named control group to exist. The test makes a real one, with its pid in
    // the name so parallel runs do not share it.
    const std::optional<QString> mount = CgroupExclusionGroup::unifiedMount();
    if (!mount) {
        GTEST_SKIP() << "no unified control-group hierarchy";
    }
    CgroupExclusionGroup group(*mount, QStringLiteral("lumenharbor_traffic_check_%1").arg(::getpid()));
    QString problem;
    // prepare reports why it failed through the string it is given.
    ASSERT_TRUE(group.prepare(&problem)) << problem.toStdString();
    ASSERT_TRUE(group.socketMatch());
    QProcess nft;
    // With --check and "-f -", nft reads the ruleset from standard input and only validates it.
    nft.start(
        QStringLiteral("/usr/sbin/nft"), { QStringLiteral("--check"), QStringLiteral("-f"), QStringLiteral("-") });
    ASSERT_TRUE(nft.waitForStarted(10000)) << "nft is not installed";
    nft.write(
        ExcludedTraffic::ruleset(QStringLiteral("lumenharbor_traffic_check"), *group.socketMatch(), tunnel, 0x4c49abcd)
            .toUtf8());
    // Closing the write channel ends nft's input; until then it keeps reading and the wait below
    // would time out.
    nft.closeWriteChannel();
    ASSERT_TRUE(nft.waitForFinished(10000));
    // nft's complaint is printed when it refuses the text.
    EXPECT_EQ(nft.exitCode(), 0) << nft.readAllStandardError().toStdString();
    EXPECT_TRUE(group.remove(&problem)) << problem.toStdString();
}

} // namespace
