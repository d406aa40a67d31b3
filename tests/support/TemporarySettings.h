#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// Points every per-user QSettings of the process (and, through XDG_CONFIG_HOME, of the child
// processes it starts) at a fresh temporary directory while the object lives. Create it before
// the SettingsManager under test: QSettings picks its file at construction.
class TemporarySettings {
public:
    TemporarySettings();
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The temporary configuration directory.
    QString configDirectory() const;
    // The client's settings file inside it: <dir>/Lumenharbor/Lumenharbor.conf.
    QString filePath() const;

    // Direct access to the client's settings file, past any SettingsManager and its caches,
    // e.g. to plant values of earlier versions or damaged records.
    static void write(const QString& key, const QVariant& value);
    static QVariant read(const QString& key);
    static bool contains(const QString& key);
    static void remove(const QString& key);

private:
    QTemporaryDir m_dir;
    QString m_previousPath;
    bool m_hadXdgConfigHome;
    QByteArray m_previousXdgConfigHome;
};
