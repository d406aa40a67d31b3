#include "core/LoggerManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlobalStatic>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString LoggerManager::fileName = QStringLiteral("lumenharbor");
QString LoggerManager::directory;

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
    // Two blank lines after the closing separator set the runs apart.
    writeLine(formatLine(QStringLiteral("SYS"), separator).toUtf8() + "\n\n");
}

QStringList LoggerManager::candidateDirectories()
{
    if (!directory.isEmpty()) {
        return { directory };
    }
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

QString LoggerManager::peerText(const QString& text, int limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // Never half a surrogate pair.
    const int kept = limit > 0 && text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return text.left(kept) + QStringLiteral("\u2026 (%1 more)").arg(text.size() - kept);
}

QString LoggerManager::escapeControlCharacters(const QString& text)
{
    const auto needsEscape = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    };
    if (std::none_of(text.cbegin(), text.cend(), needsEscape)) {
        return text;
    }
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            escaped += c;
        } else if (c == QLatin1Char('\n')) {
            escaped += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            escaped += QLatin1String("\\r");
        } else if (c == QLatin1Char('\t')) {
            escaped += QLatin1String("\\t");
        } else if (c.unicode() < 0x100) {
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}

QString LoggerManager::formatLine(const QString& tag, const QString& message) const
{
    return QStringLiteral("%2 [%1] %3\n")
        .arg(escapeControlCharacters(tag), m_clock().toUTC().toString(QStringLiteral("HH:mm:ss")),
            escapeControlCharacters(message));
}

void LoggerManager::logMessageToFile(const QString& tag, const QString& message)
{
    writeLine(formatLine(tag, message).toUtf8());
}

void LoggerManager::writeLine(const QByteArray& line)
{
    // One line for both outputs, so that the file and stdout agree to the second.
    const int descriptor = openLogFile(logFileName());
    if (descriptor >= 0) {
        const char* data = line.constData();
        std::size_t left = static_cast<std::size_t>(line.size());
        while (left > 0) {
            const ssize_t written = ::write(descriptor, data, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::close(descriptor);
    }
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

int LoggerManager::openLogFile(const QString& path)
{
    if (path.isEmpty()) {
        return -1;
    }
    // O_NOFOLLOW: a link planted at the file's path is refused, never written through. O_NONBLOCK
    // keeps a FIFO in its place from stalling the process; the file check below refuses it.
    const int descriptor = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool LoggerManager::isPrivateDirectory(const QString& directory)
{
    struct stat status { };
    if (::stat(QFile::encodeName(directory).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    const bool trustedOwner = status.st_uid == ::geteuid() || status.st_uid == 0;
    return trustedOwner && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
            ::mkdir(QFile::encodeName(dir.absolutePath()).constData(), 0755);
        }
        m_filePath = dir.absoluteFilePath(name);
        // A directory that others can write to would let them swap the file for something else.
        if (!isPrivateDirectory(dir.absolutePath())) {
            continue;
        }
        const int probe = openLogFile(m_filePath);
        if (probe >= 0) {
            ::close(probe);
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
