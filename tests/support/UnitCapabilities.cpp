/*
 * Reads the daemon's unit file from the build tree and turns the capabilities on its
 * CapabilityBoundingSet line into setpriv's notation; launcher() builds a setpriv prefix that
 * keeps only those in the bounding set and clears the inheritable set.
 */
#include "UnitCapabilities.h"

#include "TestPaths.h"

#include <QFile>
#include <QRegularExpression>

QStringList UnitCapabilities::kept()
{
    QFile unit(TestPaths::binaryDir() + QStringLiteral("/vpndaemon/build-tree/lumenharbord.service"));
    if (!unit.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^CapabilityBoundingSet=(.*)$"), QRegularExpression::MultilineOption)
              .match(QString::fromUtf8(unit.readAll()));
    QStringList names;
    // The split skips empty parts, so a missing or empty line gives an empty list; "CAP_NET_ADMIN
    // CAP_NET_RAW" gives "+net_admin" and "+net_raw".
    for (const QString& name : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        names << QStringLiteral("+") + name.toLower().remove(QStringLiteral("cap_"));
    }
    return names;
}

QStringList UnitCapabilities::launcher()
{
    // Root keeps only what the bounding set allows once it runs a program.
    return { QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
        (QStringList { QStringLiteral("-all") } + kept()).join(QLatin1Char(',')), QStringLiteral("--inh-caps"),
        QStringLiteral("-all"), QStringLiteral("--") };
}
