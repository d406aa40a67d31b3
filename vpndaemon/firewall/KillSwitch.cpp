/*
 * Wraps one libnftables context for one inet table. run sends command text and gets back nftables'
 * error or output text. applyRuleset replaces the table and stores its listing, and isIntact
 * compares the current listing against that stored one. tableName maps a suffix to a table name.
 */
#include "firewall/KillSwitch.h"

#include "firewall/KillSwitchPolicy.h"

#include <nftables/libnftables.h>

const QString KillSwitch::defaultTable = QStringLiteral("lumenharbor_killswitch");

// Example: suffix "a.b-c_d" becomes "lumenharbor_killswitch_a_db_hc__d". Each of '_', '.' and '-'
// is doubled or tagged, so two different suffixes cannot give the same name.
QString KillSwitch::tableName(const QString& nameSuffix)
{
    if (nameSuffix.isEmpty()) {
        return defaultTable;
    }
    QString name = defaultTable + QLatin1Char('_');
    for (const QChar c : nameSuffix) {
        if (c == QLatin1Char('_')) {
            name += QLatin1String("__");
        } else if (c == QLatin1Char('.')) {
            name += QLatin1String("_d");
        } else if (c == QLatin1Char('-')) {
            name += QLatin1String("_h");
        } else {
            name += c;
        }
    }
    return name;
}

KillSwitch::KillSwitch(QString table)
    : m_table(std::move(table))
    , m_context(nft_ctx_new(NFT_CTX_DEFAULT))
{
    // Buffering lets run read errors and output back as strings. Without a context, every run
    // fails with "nftables is not available".
    if (m_context) {
        nft_ctx_buffer_output(m_context);
        nft_ctx_buffer_error(m_context);
    }
}

KillSwitch::~KillSwitch()
{
    if (m_context) {
        nft_ctx_free(m_context);
    }
}

bool KillSwitch::run(const QString& commands, QString* problem, QString* output)
{
    if (!m_context) {
        if (problem) {
            *problem = QStringLiteral("nftables is not available");
        }
        return false;
    }
    const QByteArray buffer = commands.toUtf8();
    // A nonzero return means nftables refused the commands, and its error buffer gives the problem
    // text.
    if (nft_run_cmd_from_buffer(m_context, buffer.constData()) != 0) {
        if (problem) {
            *problem = QString::fromUtf8(nft_ctx_get_error_buffer(m_context)).trimmed();
        }
        return false;
    }
    if (output) {
        *output = QString::fromUtf8(nft_ctx_get_output_buffer(m_context));
    }
    return true;
}

bool KillSwitch::apply(const KillSwitchPolicy& policy, QString* problem)
{
    return applyRuleset(policy.ruleset(m_table), problem);
}

bool KillSwitch::applyRuleset(const QString& ruleset, QString* problem)
{
    if (!run(ruleset, problem)) {
        return false;
    }
    m_applied = true;
    // What it looks like as applied, for telling later whether someone else changed it.
    m_appliedListing = listing();
    return true;
}

std::optional<QString> KillSwitch::listing()
{
    QString output;
    if (!run(QStringLiteral("list table inet %1\n").arg(m_table), nullptr, &output)) {
        return std::nullopt;
    }
    return output;
}

// Any failed listing counts as absent, including when there is no context.
bool KillSwitch::exists()
{
    return listing().has_value();
}

bool KillSwitch::isIntact()
{
    const std::optional<QString> now = listing();
    // If the table is missing now, the result is false even when nothing was ever applied.
    return now && now == m_appliedListing;
}

bool KillSwitch::remove(QString* problem)
{
    // Removing needs no prior apply, so it also drops a table left by an earlier run.
    if (!run(KillSwitchPolicy::dropTable(m_table), problem)) {
        return false;
    }
    m_applied = false;
    m_appliedListing.reset();
    return true;
}
