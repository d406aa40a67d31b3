// The kill switch's rules in each state of the tunnel, as the exact text nftables receives, and
// nftables' own check of each (checked only: nothing is loaded into the machine's rules).
#include "firewall/KillSwitchPolicy.h"
#include "exclusion/CgroupExclusionGroup.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Dereferenced unchecked; called only with valid literal addresses.
IPAddress address(const char* text)
{
    return *IPAddress::parse(QString::fromLatin1(text));
}

VPNEndpoint endpoint(const char* text, quint16 port, VPNEndpoint::Transport transport)
{
    return { address(text), port, transport };
}

// Two API addresses, one per family, two ports and user 1000. apiLines show one rule per address,
// the ports as a set and the user as skuid.
const APIAllowance api { { address("192.0.2.10"), address("2001:db8::7") }, { 443, 8443 }, 1000 };
// One IPv4 UDP server and one IPv6 TCP server, so serverLines cover both families and both
// transports.
const QList<VPNEndpoint> servers { endpoint("198.51.100.7", 1194, VPNEndpoint::Transport::UDP),
    endpoint("2001:db8::1", 443, VPNEndpoint::Transport::TCP) };

// Every expected ruleset starts so: the table replaced by add then delete, output dropped by
// default, loopback accepted first.
const QString head = QStringLiteral("add table inet t\n"
                                    "delete table inet t\n"
                                    "table inet t {\n"
                                    "    chain output {\n"
                                    "        type filter hook output priority 0; policy drop;\n"
                                    "        oifname \"lo\" accept\n");
const QString apiLines
    = QStringLiteral("        ip daddr 192.0.2.10 tcp dport { 443, 8443 } meta skuid 1000 accept\n"
                     "        ip6 daddr 2001:db8::7 tcp dport { 443, 8443 } meta skuid 1000 accept\n");
// Servers are open to uid 0 only; unlike API hosts, they get no user from the allowance.
const QString serverLines = QStringLiteral("        ip daddr 198.51.100.7 udp dport 1194 meta skuid 0 accept\n"
                                           "        ip6 daddr 2001:db8::1 tcp dport 443 meta skuid 0 accept\n");
// DHCP and DHCPv6 client requests and neighbour discovery. The text then closes the output chain
// and opens a forward chain that also drops by default.
const QString linkLines
    = QStringLiteral("        ip daddr 255.255.255.255 udp sport 68 udp dport 67 accept\n"
                     "        ip6 daddr ff02::1:2 udp sport 546 udp dport 547 accept\n"
                     "        icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n"
                     "    }\n"
                     "    chain forward {\n"
                     "        type filter hook forward priority 0; policy drop;\n");
// Closes the forward chain and the table.
const QString tail = QStringLiteral("    }\n}\n");
// The local network, when the user allows it: after the link's rules in the machine's own traffic,
// after the state's rules in what it forwards.
const QString localOutputLines = QStringLiteral(
    "        ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } meta l4proto { tcp, udp } th "
    "dport 53 drop\n"
    "        ip6 daddr { fc00::/7, fe80::/10 } meta l4proto { tcp, udp } th dport 53 drop\n"
    "        ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } accept\n"
    "        ip6 daddr { fc00::/7, fe80::/10 } accept\n"
    "        ip daddr 224.0.0.251 udp dport 5353 accept\n"
    "        ip6 daddr ff02::fb udp dport 5353 accept\n"
    "        ip daddr 239.255.255.250 udp dport 1900 accept\n"
    "        ip6 daddr ff02::c udp dport 1900 accept\n"
    "        ip daddr { 224.0.0.22, 239.255.255.250 } ip protocol igmp accept\n"
    "        ip6 daddr ff02::16 icmpv6 type mld2-listener-report accept\n");
// Forwarding is allowed only when source and destination are both local ranges, lookups between
// them again dropped.
const QString localForwardLines = QStringLiteral(
    "        ip saddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } ip daddr { 10.0.0.0/8, "
    "172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } meta l4proto { tcp, udp } th dport 53 drop\n"
    "        ip6 saddr { fc00::/7, fe80::/10 } ip6 daddr { fc00::/7, fe80::/10 } meta l4proto { tcp, udp } th dport "
    "53 drop\n"
    "        ip saddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } ip daddr { 10.0.0.0/8, "
    "172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 } accept\n"
    "        ip6 saddr { fc00::/7, fe80::/10 } ip6 daddr { fc00::/7, fe80::/10 } accept\n");
// linkLines ends the output chain; with the local network its rules come in between.
const QString linkOnly = linkLines.left(linkLines.indexOf(QStringLiteral("    }\n")));
const QString forwardHead = linkLines.mid(linkLines.indexOf(QStringLiteral("    }\n")));
const QString tunnelForward = QStringLiteral("        oifname \"lumenharbor0\" accept\n"
                                             "        iifname \"lumenharbor0\" ct state established,related accept\n");
// The applications outside the tunnel: right after loopback, in every state.
const QString excludedMatch = QStringLiteral("socket cgroupv2 level 1 \"lumenharbor_excluded_t\"");
// The placeholder group match, accepted right after loopback.
const QString excludedHead = head + QStringLiteral("        ") + excludedMatch + QStringLiteral(" accept\n");
constexpr KillSwitchPolicy::LocalNetwork allowed = KillSwitchPolicy::LocalNetwork::Allowed;
constexpr KillSwitchPolicy::LocalNetwork blocked = KillSwitchPolicy::LocalNetwork::Blocked;

struct PolicyCase {
    const char* name;
    KillSwitchPolicy policy;
    QString ruleset;
};

class KillSwitchPolicyTest : public ::testing::TestWithParam<PolicyCase> { };

TEST_P(KillSwitchPolicyTest, WritesExactlyTheRulesOfItsState)
{
    // Compared as std::string so that a failure prints both texts.
    EXPECT_EQ(GetParam().policy.ruleset(QStringLiteral("t")).toStdString(), GetParam().ruleset.toStdString());
}

TEST_P(KillSwitchPolicyTest, NftablesAcceptsTheRules)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "nft --check needs root";
    }
    QProcess nft;
    nft.start(
        QStringLiteral("/usr/sbin/nft"), { QStringLiteral("--check"), QStringLiteral("-f"), QStringLiteral("-") });
    ASSERT_TRUE(nft.waitForStarted(10000)) << "nft is not installed";
    // The table is named apart from "t"; here the text is only checked, never compared.
    QString ruleset = GetParam().policy.ruleset(QStringLiteral("lumenharbor_policy_check"));
    // nftables looks the group up while it reads the rules: it must exist.
    std::optional<CgroupExclusionGroup> group;
    // A policy with a group match needs a real group, made under the unified mount.
    if (GetParam().policy.excludedSockets()) {
        const std::optional<QString> mount = CgroupExclusionGroup::unifiedMount();
        if (!mount) {
            GTEST_SKIP() << "no unified control-group hierarchy";
        }
        group.emplace(*mount, QStringLiteral("lumenharbor_policy_check_%1").arg(::getpid()));
        QString problem;
        ASSERT_TRUE(group->prepare(&problem)) << problem.toStdString();
        ASSERT_TRUE(group->socketMatch());
        // The placeholder group is swapped for the real group's match; every other line stays as
        // written.
        ruleset.replace(excludedMatch, *group->socketMatch());
    }
    nft.write(ruleset.toUtf8());
    nft.closeWriteChannel();
    ASSERT_TRUE(nft.waitForFinished(10000));
    EXPECT_EQ(nft.exitCode(), 0) << nft.readAllStandardError().toStdString();
    // The group made for the check is removed again.
    if (group) {
        QString problem;
        EXPECT_TRUE(group->remove(&problem)) << problem.toStdString();
    }
}

// Defined before the instantiation below, which reads it.
const InterfaceName tunnel = *InterfaceName::parse(QStringLiteral("lumenharbor0"));

// Each case is named by its name field so failures show the state.
INSTANTIATE_TEST_SUITE_P(States, KillSwitchPolicyTest,
    ::testing::Values(
        // No tunnel: loopback, the API hosts for the client's user, DHCP and neighbour discovery.
        PolicyCase {
            "Blocked", KillSwitchPolicy(KillSwitchPolicy::Blocked { api }), head + apiLines + linkLines + tail },
        // A record without the client's user opens no API host to anyone.
        PolicyCase { "BlockedWithoutAUser",
            KillSwitchPolicy(KillSwitchPolicy::Blocked { { api.addresses, api.ports, std::nullopt } }),
            head + linkLines + tail },
        PolicyCase { "BlockedWithoutAPIHosts", KillSwitchPolicy(KillSwitchPolicy::Blocked { { {}, { 443 }, 0 } }),
            head + linkLines + tail },
        // The servers for openvpn (root) alone; no tunnel interface yet.
        PolicyCase { "Connecting", KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers }),
            head + serverLines + apiLines + linkLines + tail },
        PolicyCase { "ConnectingBeforeAnyServerIsKnown", KillSwitchPolicy(KillSwitchPolicy::Connecting { api, {} }),
            head + apiLines + linkLines + tail },
        // Everything by the tunnel, forwarded traffic included, and only replies back in from it.
        PolicyCase { "Connected", KillSwitchPolicy(KillSwitchPolicy::Connected { api, servers, tunnel }),
            head + QStringLiteral("        oifname \"lumenharbor0\" accept\n") + serverLines + apiLines + linkLines
                + QStringLiteral("        oifname \"lumenharbor0\" accept\n"
                                 "        iifname \"lumenharbor0\" ct state established,related accept\n")
                + tail },
        // Local network access off, said explicitly: the same text as without the choice.
        PolicyCase { "BlockedLocalNetworkBlocked", KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, blocked),
            head + apiLines + linkLines + tail },
        PolicyCase { "ConnectingLocalNetworkBlocked",
            KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers }, blocked),
            head + serverLines + apiLines + linkLines + tail },
        PolicyCase { "ConnectedLocalNetworkBlocked",
            KillSwitchPolicy(KillSwitchPolicy::Connected { api, servers, tunnel }, blocked),
            head + QStringLiteral("        oifname \"lumenharbor0\" accept\n") + serverLines + apiLines + linkLines
                + tunnelForward + tail },
        // Local network access on: the private and link-local ranges and discovery in every state,
        // lookups to them still dropped; forwarded only between local addresses.
        PolicyCase { "BlockedLocalNetworkAllowed", KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, allowed),
            head + apiLines + linkOnly + localOutputLines + forwardHead + localForwardLines + tail },
        PolicyCase { "BlockedWithoutAUserLocalNetworkAllowed",
            KillSwitchPolicy(KillSwitchPolicy::Blocked { { api.addresses, api.ports, std::nullopt } }, allowed),
            head + linkOnly + localOutputLines + forwardHead + localForwardLines + tail },
        PolicyCase { "ConnectingLocalNetworkAllowed",
            KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers }, allowed),
            head + serverLines + apiLines + linkOnly + localOutputLines + forwardHead + localForwardLines + tail },
        // The tunnel's rules come first: its resolvers are reached by its interface whatever their
        // address.
        PolicyCase { "ConnectedLocalNetworkAllowed",
            KillSwitchPolicy(KillSwitchPolicy::Connected { api, servers, tunnel }, allowed),
            head + QStringLiteral("        oifname \"lumenharbor0\" accept\n") + serverLines + apiLines + linkOnly
                + localOutputLines + forwardHead + tunnelForward + localForwardLines + tail },
        // Applications outside the tunnel pass every state, with the local network allowed or not;
        // nothing they send is forwarded.
        PolicyCase { "BlockedExcludedApplications",
            KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, blocked, excludedMatch),
            excludedHead + apiLines + linkLines + tail },
        PolicyCase { "ConnectingExcludedApplications",
            KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers }, blocked, excludedMatch),
            excludedHead + serverLines + apiLines + linkLines + tail },
        PolicyCase { "ConnectedExcludedApplications",
            KillSwitchPolicy(KillSwitchPolicy::Connected { api, servers, tunnel }, blocked, excludedMatch),
            excludedHead + QStringLiteral("        oifname \"lumenharbor0\" accept\n") + serverLines + apiLines
                + linkLines + tunnelForward + tail },
        PolicyCase { "BlockedExcludedApplicationsLocalNetworkAllowed",
            KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, allowed, excludedMatch),
            excludedHead + apiLines + linkOnly + localOutputLines + forwardHead + localForwardLines + tail },
        PolicyCase { "ConnectingExcludedApplicationsLocalNetworkAllowed",
            KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers }, allowed, excludedMatch),
            excludedHead + serverLines + apiLines + linkOnly + localOutputLines + forwardHead + localForwardLines
                + tail },
        PolicyCase { "ConnectedExcludedApplicationsLocalNetworkAllowed",
            KillSwitchPolicy(KillSwitchPolicy::Connected { api, servers, tunnel }, allowed, excludedMatch),
            excludedHead + QStringLiteral("        oifname \"lumenharbor0\" accept\n") + serverLines + apiLines
                + linkOnly + localOutputLines + forwardHead + tunnelForward + localForwardLines + tail }),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

// Equality covers the state kind, the server list, the group match, the API user and the local
// network choice. User 0 differs from 1000, so 0 counts as a user. The default local network
// equals Blocked.
TEST(KillSwitchPolicyTest, ComparesByEverythingItsRulesHold)
{
    const KillSwitchPolicy connecting(KillSwitchPolicy::Connecting { api, servers });
    EXPECT_EQ(connecting, KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers }));
    EXPECT_NE(connecting, KillSwitchPolicy(KillSwitchPolicy::Connecting { api, servers.mid(1) }));
    EXPECT_NE(connecting, KillSwitchPolicy(KillSwitchPolicy::Connected { api, servers, tunnel }));
    EXPECT_NE(connecting,
        KillSwitchPolicy(
            KillSwitchPolicy::Connecting { api, servers }, KillSwitchPolicy::LocalNetwork::Blocked, excludedMatch));
    EXPECT_NE(KillSwitchPolicy(KillSwitchPolicy::Blocked { api }),
        KillSwitchPolicy(KillSwitchPolicy::Blocked { { api.addresses, api.ports, 0 } }));
    EXPECT_NE(KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, allowed),
        KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, blocked));
    EXPECT_EQ(KillSwitchPolicy(KillSwitchPolicy::Blocked { api }),
        KillSwitchPolicy(KillSwitchPolicy::Blocked { api }, blocked));
}

struct InterfaceCase {
    const char* name;
    QString text;
    bool accepted;
};

class InterfaceNameTest : public ::testing::TestWithParam<InterfaceCase> { };

// Interface names reach the rule text inside quotes: nothing that could end them or add a rule.
TEST_P(InterfaceNameTest, TakesOnlyAKernelInterfaceName)
{
    // parse gives nullopt on refusal; an accepted name keeps its text exactly.
    const std::optional<InterfaceName> name = InterfaceName::parse(GetParam().text);
    EXPECT_EQ(name.has_value(), GetParam().accepted);
    if (name) {
        EXPECT_EQ(name->text(), GetParam().text);
    }
}

// Fifteen ASCII characters pass, sixteen fail, matching the kernel's sixteen-byte name buffer with
// its terminator. Quotes, spaces, '*' and non-ASCII letters are refused.
INSTANTIATE_TEST_SUITE_P(Names, InterfaceNameTest,
    ::testing::Values(InterfaceCase { "Tunnel", QStringLiteral("lumenharbor0"), true },
        InterfaceCase { "DotsDashesUnderscores", QStringLiteral("tun-0_a.b"), true },
        InterfaceCase { "FifteenCharacters", QStringLiteral("abcdefghijklmno"), true },
        InterfaceCase { "SixteenCharacters", QStringLiteral("abcdefghijklmnop"), false },
        InterfaceCase { "Empty", QString(), false },
        InterfaceCase { "Quote", QStringLiteral("tun0\"; flush ruleset"), false },
        InterfaceCase { "Space", QStringLiteral("tun 0"), false },
        InterfaceCase { "Wildcard", QStringLiteral("tun*"), false },
        InterfaceCase { "NonASCIILetter", QStringLiteral("t\u00fcn0"), false }),
    [](const ::testing::TestParamInfo<InterfaceCase>& info) { return std::string(info.param.name); });

} // namespace
