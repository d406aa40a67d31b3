/*
 * Formats each message as one UTC-stamped line and writes it both to a dated file and to stdout.
 * writeLine reopens today's file for every line through openTodaysFile. Under the mutex, that call
 * picks the log directory on the very first line and deletes old logs the first time it sees each
 * new UTC date. The constructor's opening separator is that first line, so fileName and directory
 * must be set before the logger is created. The destructor writes a closing separator.
 */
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
#include <unistd.h>

QString LoggerManager::fileName = QStringLiteral("lumenharbor");
QString LoggerManager::directory;

namespace {

const QString separator(30, QLatin1Char('='));

// Built on first call to instance(); instance() checks isDestroyed() so that late callers at exit
// get null instead of a destroyed object.
Q_GLOBAL_STATIC(LoggerManager, processLogger)

QString executableDirectory()
{
    // The first lines are logged before the application object exists, when Qt cannot tell yet.
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    // Resolves the /proc/self/exe link to the running binary and takes the directory that holds
    // it.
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
    // Returns the text as it is, with no copy, when nothing in it needs escaping.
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
    // The placeholders are filled by number, so the time (%2) comes first: "12:03:04 [VPN]
    // text\n". The tag is escaped as well as the message.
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
    const int descriptor = openTodaysFile();
    if (descriptor >= 0) {
        const char* data = line.constData();
        std::size_t left = static_cast<std::size_t>(line.size());
        while (left > 0) {
            const ssize_t written = ::write(descriptor, data, left);
            // A write cut short by a signal is retried. Partial writes move on through the rest of
            // the line, and an error or a zero-byte write abandons the file copy.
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
    // Written to stdout even when no file could be opened.
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

int LoggerManager::openTodaysFile()
{
    QMutexLocker locker(&m_mutex);
    // The mutex guards m_directoryChosen, m_directory and m_currentDate, which todaysFileName may
    // change.
    const QString name = todaysFileName(m_clock().toUTC());
    return m_directory ? m_directory->openFile(name) : -1;
}

QString LoggerManager::logFileName()
{
    QMutexLocker locker(&m_mutex);
    const QString name = todaysFileName(m_clock().toUTC());
    return m_directory ? m_directory->path() + QLatin1Char('/') + name : QString();
}

QString LoggerManager::todaysFileName(const QDateTime& nowUtc)
{
    const QString date = nowUtc.toString(QStringLiteral("yyyy-MM-dd"));
    const QString name = QStringLiteral("%1.%2.log").arg(fileName, date);
    // The directory is chosen before the date check, so the first cleanup already has a directory
    // to work in.
    if (!m_directoryChosen) {
        chooseDirectory(name);
    }
    // m_currentDate starts empty, so the first line of the process also removes old logs.
    if (date != m_currentDate) {
        m_currentDate = date;
        deleteOldLogs(nowUtc);
    }
    return name;
}

void LoggerManager::chooseDirectory(const QString& firstFileName)
{
    // Set before the search, so a failed choice is never retried; every later line then goes to
    // stdout only, and the notice below is printed once.
    m_directoryChosen = true;
    QStringList refusals;
    for (const QString& candidate : m_directories) {
        // An empty candidate, such as an unset directory or an empty data location, is skipped
        // rather than resolved against the working directory.
        if (candidate.isEmpty()) {
            continue;
        }
        QString problem;
        std::optional<LogDirectory> directory = LogDirectory::open(candidate, &problem);
        if (!directory) {
            refusals << QStringLiteral("%1 (%2)").arg(candidate, problem);
            continue;
        }
        // The first line's file must open too: a candidate where it cannot is passed over.
        const int probe = directory->openFile(firstFileName);
        if (probe < 0) {
            refusals << QStringLiteral("%1 (%2 cannot be written)").arg(candidate, firstFileName);
            continue;
        }
        ::close(probe);
        // Candidates are tried in order, and the first that opens and can create the file is kept.
        m_directory = std::move(directory);
        return;
    }
    // The candidate paths and problems are escaped too, so the notice stays on one line.
    const QByteArray notice = QStringLiteral("Log lines go to standard output only: no log directory qualifies: %1\n")
                                  .arg(escapeControlCharacters(refusals.join(QStringLiteral("; "))))
                                  .toUtf8();
    std::fwrite(notice.constData(), 1, static_cast<std::size_t>(notice.size()), stderr);
    std::fflush(stderr);
}

bool LoggerManager::isLogFileName(const QString& name)
{
    const QFileInfo info(name);
    // baseName stops at the first dot and suffix starts after the last, so
    // "lumenharbor.yyyy-MM-dd.log" matches, and so does "lumenharbor.log".
    return info.baseName() == fileName && info.suffix() == QLatin1String("log");
}

bool LoggerManager::isLogFile(const QFileInfo& info)
{
    return info.isFile() && isLogFileName(info.fileName());
}

void LoggerManager::deleteOldLogs(const QDateTime& nowUtc) const
{
    if (!m_directory) {
        return;
    }
    // Whole UTC calendar days between the file's last change and today; a week or more goes.
    // daysTo() compares the two dates as given, so both must be UTC.
    m_directory->removeFiles([&nowUtc](const QString& name, const QDateTime& modifiedUtc) {
        // A file last changed on day D is removed from day D+7 onward (7 > 6); on day D+6 it
        // stays.
        return isLogFileName(name) && modifiedUtc.daysTo(nowUtc) > 6;
    });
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
        // Works on paths through QDir, without LogDirectory's checks, and lists hidden files so
        // that dot-prefixed names are not missed.
        const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& info : entries) {
            if (isLogFile(info)) {
                QFile::remove(info.absoluteFilePath());
            }
        }
    }
}
