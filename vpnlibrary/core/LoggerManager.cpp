#include "core/LoggerManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlobalStatic>
#include <QStandardPaths>

#include <cstdio>

QString LoggerManager::fileName = QStringLiteral("lumenharbor");

namespace {

const QString separator(30, QLatin1Char('='));

Q_GLOBAL_STATIC(LoggerManager, processLogger)

QString executableDirectory()
{
    // The first lines are logged before the application object exists, when Qt cannot tell yet.
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

LoggerManager* LoggerManager::instance()
{
    return processLogger.isDestroyed() ? nullptr : processLogger();
}

LoggerManager::LoggerManager()
    : LoggerManager(candidateDirectories())
{
}

LoggerManager::LoggerManager(QStringList directories, Clock clock)
    : m_directories(std::move(directories))
    , m_clock(std::move(clock))
{
    logMessageToFile(QStringLiteral("SYS"), separator);
}

LoggerManager::~LoggerManager()
{
    logMessageToFile(QStringLiteral("SYS"), separator + QStringLiteral("\n\n"));
}

QStringList LoggerManager::candidateDirectories()
{
    return { QStringLiteral("/var/log/Lumenharbor"), executableDirectory(),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) };
}

void LoggerManager::logMessage(const QString& tag, const QString& message)
{
    logMessageToFile(tag, message);
}

void LoggerManager::logDebug(const QString& tag, const QString& message)
{
    logMessageToFile(tag, message);
}

void LoggerManager::logApplicationState(const QString& message)
{
    logMessageToFile(QStringLiteral("APP"), message);
}

void LoggerManager::logDaemonState(const QString& message)
{
    logMessageToFile(QStringLiteral("SVC"), message);
}

void LoggerManager::logOpenVPNNotification(const QString& message)
{
    logMessageToFile(QStringLiteral("VPN"), message);
}

void LoggerManager::logOpenVPNError(const QString& message)
{
    logMessageToFile(QStringLiteral("ERR"), message);
}

void LoggerManager::logApplicationError(const QString& message)
{
    logMessageToFile(QStringLiteral("ERR"), message);
}

void LoggerManager::logDaemonError(const QString& message)
{
    logMessageToFile(QStringLiteral("ERR"), message);
}

QString LoggerManager::formatLine(const QString& tag, const QString& message) const
{
    return QStringLiteral("%2 [%1] %3\n").arg(tag, m_clock().toUTC().toString(QStringLiteral("HH:mm:ss")), message);
}

void LoggerManager::logMessageToFile(const QString& tag, const QString& message)
{
    // One line for both outputs, so that the file and stdout agree to the second.
    const QByteArray line = formatLine(tag, message).toUtf8();
    QFile file(logFileName());
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        file.write(line);
        file.close();
    }
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

QString LoggerManager::logFileName()
{
    QMutexLocker locker(&m_mutex);
    const QDateTime now = m_clock().toUTC();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    if (date == m_currentDate) {
        return m_filePath;
    }
    m_currentDate = date;
    const QString name = QStringLiteral("%1.%2.log").arg(fileName, date);

    for (const QString& directory : m_directories) {
        if (directory.isEmpty()) {
            continue;
        }
        QDir dir(directory);
        if (!dir.exists()) {
            // Only this directory: a missing parent means the candidate is not meant to be used.
            QDir().mkdir(dir.absolutePath());
        }
        m_filePath = dir.absoluteFilePath(name);
        QFile probe(m_filePath);
        if (probe.open(QIODevice::Append | QIODevice::Text)) {
            probe.close();
            deleteOldLogs(dir.absolutePath(), now);
            break;
        }
    }
    return m_filePath;
}

bool LoggerManager::isLogFile(const QFileInfo& info)
{
    return info.isFile() && info.baseName() == fileName && info.suffix() == QLatin1String("log");
}

void LoggerManager::deleteOldLogs(const QString& directory, const QDateTime& nowUtc) const
{
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : entries) {
        // Whole UTC calendar days between the file's last change and today; a week or more goes.
        // daysTo() compares the two dates as given, so both must be UTC.
        if (isLogFile(info) && info.lastModified().toUTC().daysTo(nowUtc) > 6) {
            QFile::remove(info.absoluteFilePath());
        }
    }
}

void LoggerManager::removeAllLogs()
{
    removeAllLogs(candidateDirectories());
}

void LoggerManager::removeAllLogs(const QStringList& directories)
{
    for (const QString& directory : directories) {
        if (directory.isEmpty()) {
            continue;
        }
        const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& info : entries) {
            if (isLogFile(info)) {
                QFile::remove(info.absoluteFilePath());
            }
        }
    }
}
