/*
 * Reads "forceupgrade" and "upgrade" leniently. Booleans and case-insensitive "true" or "false"
 * texts act as flags, while any other text in "upgrade" is taken as a manual download address.
 */
#include "requests/UpgradeFlagResponse.h"

#include <QVariantMap>

namespace {

bool isString(const QVariant& value)
{
    return value.type() == QVariant::String;
}

QString upper(const QVariant& value)
{
    return value.toString().toUpper();
}

} // namespace

UpgradeFlagResponse::UpgradeFlagResponse(bool forced, bool automatic, const std::optional<QString>& url)
    : m_forced(forced)
    , m_automatic(automatic)
    , m_url(url)
{
}

bool UpgradeFlagResponse::operator==(const UpgradeFlagResponse& other) const
{
    return m_forced == other.m_forced && m_automatic == other.m_automatic && m_url == other.m_url;
}

std::optional<UpgradeFlagResponse> UpgradeFlagResponse::parse(const QVariant& reply)
{
    const QVariantMap map = reply.toMap();
    const QVariant force = map.value(QStringLiteral("forceupgrade"));
    const QVariant upgrade = map.value(QStringLiteral("upgrade"));
    // Only a real true or a text such as "True" forces an upgrade; a number, a missing key or
    // "false" does not.
    const bool forced = (force.type() == QVariant::Bool && force.toBool())
        || (isString(force) && upper(force) == QLatin1String("TRUE"));

    if (forced) {
        // When forced, any "upgrade" text other than true or false means a manual upgrade at that
        // address; a boolean, a missing value or a true/false text gives a forced automatic
        // upgrade.
        if (isString(upgrade) && upper(upgrade) != QLatin1String("TRUE") && upper(upgrade) != QLatin1String("FALSE")) {
            return UpgradeFlagResponse(true, false, upgrade.toString());
        }
        return UpgradeFlagResponse(true, true, std::nullopt);
    }
    if ((upgrade.type() == QVariant::Bool && upgrade.toBool())
        || (isString(upgrade) && upper(upgrade) == QLatin1String("TRUE"))) {
        return UpgradeFlagResponse(false, true, std::nullopt);
    }
    // An empty "upgrade" text also counts as an address here, since only "FALSE" is excluded.
    if (isString(upgrade) && upper(upgrade) != QLatin1String("FALSE")) {
        return UpgradeFlagResponse(false, false, upgrade.toString());
    }
    // A false flag, a value that is neither true nor text, or a missing key all mean no offer.
    return std::nullopt;
}
