#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/LogDirectory.h"

#include <functional>
#include <optional>

class QFileInfo;

// The process-wide logger: one line per message, "HH:mm:ss [TAG] message" in UTC, appended to a
// dated file (one per UTC day) in the first usable candidate directory and echoed to stdout.
// Messages carry text from peers and from the service, so control characters in them are escaped:
// a message can never forge a line of its own. The daemon logs as root, so the directory is chosen
// once, on the first line, among the candidates that no other user can change (LogDirectory), and
// kept open: later lines never follow a link swapped in for it. When none qualifies the lines go to
// stdout only, and stderr says so once.
class LoggerManager : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Base name of every log file; the daemon sets its own before its first line.
    static QString fileName;
    // When set before the first line, the only directory the process logger writes to and the
    // logout wipes: an installation's logs are left alone by a development or test run.
    static QString directory;
    // Names that directory for the client.
    static constexpr const char* directoryVariable = "LUMENHARBOR_LOG_DIR";

    // The process-wide logger, created on first use; null once it has been destroyed at exit.
    static LoggerManager* instance();

    // The product's logger over the standard candidate directories.
    LoggerManager();
    // A logger over other directories and another UTC clock, e.g. for tests and tools.
    explicit LoggerManager(QStringList directories, Clock clock = &QDateTime::currentDateTimeUtc);
    ~LoggerManager() override;

    void logMessage(const QString& tag, const QString& message);
    void logDebug(const QString& tag, const QString& message);
    void logApplicationState(const QString& message);
    void logDaemonState(const QString& message);
    void logOpenVPNNotification(const QString& message);
    void logOpenVPNError(const QString& message);
    void logApplicationError(const QString& message);
    void logDaemonError(const QString& message);

    // "/var/log/Lumenharbor", the executable's directory, the per-user data directory; or only
    // `directory` when it is set.
    static QStringList candidateDirectories();
    // Deletes every log file of the logger (any age) in the candidate directories.
    static void removeAllLogs();
    static void removeAllLogs(const QStringList& directories);

    // Path of today's log file; empty when no candidate directory qualified.
    QString logFileName();

    // `text` with every control character (line breaks included) written as an escape such as
    // "\n" or "\x1b", so that it stays on one line.
    static QString escapeControlCharacters(const QString& text);
    // Text a peer chose (a client's uid, host names, a command name, what openvpn reports), cut to
    // `limit` characters for a log line: a peer cannot fill the log with one message.
    static QString peerText(const QString& text, int limit = peerTextLimit);
    static constexpr int peerTextLimit = 200;

private:
    void logMessageToFile(const QString& tag, const QString& message);
    void writeLine(const QByteArray& line);
    QString formatLine(const QString& tag, const QString& message) const;
    // An append-only descriptor for today's file, or -1; chooses the directory on the first call
    // and cleans it up on the first call of each UTC day.
    int openTodaysFile();
    // Today's file name; the caller holds the mutex.
    QString todaysFileName(const QDateTime& nowUtc);
    void chooseDirectory(const QString& firstFileName);
    void deleteOldLogs(const QDateTime& nowUtc) const;
    static bool isLogFileName(const QString& name);
    static bool isLogFile(const QFileInfo& info);

    const QStringList m_directories;
    const Clock m_clock;
    QMutex m_mutex;
    bool m_directoryChosen = false;
    std::optional<LogDirectory> m_directory;
    QString m_currentDate;
};
