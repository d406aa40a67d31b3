/*
 * Checks how the kill switch's table name is built from a name suffix. An empty suffix gives the
 * bare prefix; any other is joined by '_', with '.' written as "_d", '-' as "_h" and '_' as "__".
 * The parametrised cases fix exact names. The second test feeds suffixes that a naive escaping
 * would merge and requires distinct names, each a bare nftables identifier.
 */
#include "firewall/KillSwitch.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

struct TableNameCase {
    const char* suffix;
    const char* table;
};

class KillSwitchTableNameTest : public ::testing::TestWithParam<TableNameCase> { };

TEST_P(KillSwitchTableNameTest, FollowsTheNameSuffix)
{
    // The suffix and the expected table are ASCII literals, read as Latin-1.
    EXPECT_EQ(KillSwitch::tableName(QString::fromLatin1(GetParam().suffix)), QString::fromLatin1(GetParam().table));
}

// Trace of "A.b-C_9": A, then '.' as _d, b, '-' as _h, C, '_' as __, 9. After the joining '_' this
// gives lumenharbor_killswitch_A_db_hC__9.
INSTANTIATE_TEST_SUITE_P(Suffixes, KillSwitchTableNameTest,
    ::testing::Values(TableNameCase { "", "lumenharbor_killswitch" }, TableNameCase { "x", "lumenharbor_killswitch_x" },
        TableNameCase { ".walk-42", "lumenharbor_killswitch__dwalk_h42" },
        TableNameCase { "a_b", "lumenharbor_killswitch_a__b" },
        TableNameCase { "A.b-C_9", "lumenharbor_killswitch_A_db_hC__9" }));

// Suffixes that a plain replacement of '.' and '-' by '_' would give one table: two daemons would then
// lift or replace each other's kill switch.
TEST(KillSwitchTableNameTest, DifferentSuffixesNeverShareATable)
{
    // Without doubling '_', "a_db" would give a__db... rather, "a.b" would give a_db and meet
    // "a_db"; doubling makes "a_db" a__db, and likewise for the "_h" and "_d" pairs.
    const QStringList suffixes { QString(), QStringLiteral("_"), QStringLiteral("."), QStringLiteral("-"),
        QStringLiteral("a_b"), QStringLiteral("a.b"), QStringLiteral("a-b"), QStringLiteral("a__b"),
        QStringLiteral("a_db"), QStringLiteral("a_hb"), QStringLiteral("a._b"), QStringLiteral("a_.b"),
        QStringLiteral("_d"), QStringLiteral("_h"), QStringLiteral(".d"), QStringLiteral("-h"), QStringLiteral("d"),
        QStringLiteral("h") };
    // What nftables takes as a table name without quoting, within its length limit.
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]*")));
    // The names seen so far, so the first repeated one is reported with its suffix.
    QSet<QString> tables;
    for (const QString& suffix : suffixes) {
        const QString table = KillSwitch::tableName(suffix);
        EXPECT_TRUE(identifier.match(table).hasMatch()) << table.toStdString();
        EXPECT_FALSE(tables.contains(table)) << suffix.toStdString() << " shares " << table.toStdString();
        tables.insert(table);
    }
    // Sixty-four dots become 128 characters; with the 22-character prefix and the joining '_' that
    // is 151, under 256.
    EXPECT_LT(KillSwitch::tableName(QString(64, QLatin1Char('.'))).size(), 256);
}
