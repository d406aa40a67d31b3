/*
 * Sets the process's application name, version and organisation domain from fixed constants, which
 * later settings and log paths read.
 */
#include "ApplicationIdentity.h"

#include "BuildConfig.h"
#include "models/ProviderModel.h"

#include <QCoreApplication>

const QString ApplicationIdentity::name = QStringLiteral("Lumenharbor");
const QString ApplicationIdentity::command = QStringLiteral("lumenharbor");

void ApplicationIdentity::apply()
{
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(ProviderModel::version);
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(BuildConfig::organizationDomain));
}
