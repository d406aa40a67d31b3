#include "ipc/NameSuffix.h"

#include <QRegularExpression>

bool NameSuffix::isValid(const QString& suffix)
{
    // Anchored over the whole text: a bare "$" would also match before a final line feed.
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]{0,64}")));
    return allowed.match(suffix).hasMatch() && !suffix.contains(QLatin1String(".."));
}

QString NameSuffix::fromEnvironment()
{
    const QString suffix = qEnvironmentVariable(variable);
    return isValid(suffix) ? suffix : QString();
}
