/*
 * Builds the daemon's socket names by concatenation: the main and exclusion names inside the
 * place's directory, and fixed /tmp counterparts that ignore the directory, so only the suffix
 * tells places apart there.
 */
#include "ipc/DaemonSocketPlace.h"

const QString DaemonSocketPlace::defaultDirectory = QStringLiteral("/run/lumenharbor");

DaemonSocketPlace::DaemonSocketPlace(QString nameSuffix, QString directory)
    : m_nameSuffix(std::move(nameSuffix))
    , m_directory(std::move(directory))
{
}

QString DaemonSocketPlace::socketName() const
{
    // Short, so that a test's longer directory and the longest suffix still fit a socket address.
    return m_directory + QStringLiteral("/lumenharbord") + m_nameSuffix;
}

QString DaemonSocketPlace::sharedSocketName() const
{
    return QStringLiteral("/tmp/com.lumenharbor.lumenharbord") + m_nameSuffix;
}

QString DaemonSocketPlace::exclusionSocketName() const
{
    return m_directory + QStringLiteral("/lumenharbord-exclusions") + m_nameSuffix;
}

QString DaemonSocketPlace::sharedExclusionSocketName() const
{
    return QStringLiteral("/tmp/com.lumenharbor.lumenharbord-exclusions") + m_nameSuffix;
}
