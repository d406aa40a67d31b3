/*
 * Redirects the per-user QSettings path of both formats, and XDG_CONFIG_HOME, to a temporary
 * directory while the object lives, and restores both when it goes. The static accessors open the
 * client's settings afresh on each call, so each sees the file as it is on disk at that moment.
 */
#include "TemporarySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString organisation = QStringLiteral("Lumenharbor");
const QString application = QStringLiteral("Lumenharbor");

// Both formats are redirected, so a settings object of either kind lands in the temporary
// directory.
QSettings::Format const formats[] = { QSettings::NativeFormat, QSettings::IniFormat };

// QSettings has no getter for its base path; recover it from where a probe file would go.
QString currentUserPath()
{
    const QSettings probe(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("probe-organisation"), QStringLiteral("probe"));
    // The probe's file is <base>/probe-organisation/probe.conf; dir() gives
    // <base>/probe-organisation and the section drops its last part, e.g.
    // /home/u/.config/probe-organisation becomes /home/u/.config.
    return QFileInfo(probe.fileName()).dir().absolutePath().section(QLatin1Char('/'), 0, -2);
}

void setUserPath(const QString& path)
{
    for (const QSettings::Format format : formats) {
        QSettings::setPath(format, QSettings::UserScope, path);
    }
}

} // namespace

// The old path and variable are captured in the initialiser list, before the body changes them.
TemporarySettings::TemporarySettings()
    : m_previousPath(currentUserPath())
    , m_hadXdgConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    , m_previousXdgConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    setUserPath(m_dir.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
}

TemporarySettings::~TemporarySettings()
{
    setUserPath(m_previousPath);
    // A variable that was unset is unset again rather than left empty.
    if (m_hadXdgConfigHome) {
        qputenv("XDG_CONFIG_HOME", m_previousXdgConfigHome);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

QString TemporarySettings::configDirectory() const
{
    return m_dir.path();
}

QString TemporarySettings::filePath() const
{
    return QDir(m_dir.path()).filePath(organisation + QLatin1Char('/') + application + QStringLiteral(".conf"));
}

void TemporarySettings::write(const QString& key, const QVariant& value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.setValue(key, value);
}

QVariant TemporarySettings::read(const QString& key)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    return settings.value(key);
}

bool TemporarySettings::contains(const QString& key)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    return settings.contains(key);
}

void TemporarySettings::remove(const QString& key)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.remove(key);
}
