#include "core/LoggerManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void touch(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    // Flush first: a write that reaches the disk later would set the time again.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class LoggerManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    QString dir(const QString& name) const { return m_root.filePath(name); }

    QDateTime m_now = QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56), Qt::UTC);
    LoggerManager::Clock clock()
    {
        return [this] { return m_now; };
    }

    QTemporaryDir m_root;
};

TEST_F(LoggerManagerTest, WritesFramedLinesToDatedFile)
{
    const QString logs = dir(QStringLiteral("logs"));
    {
        LoggerManager logger({ logs }, clock());
        logger.logApplicationState(QStringLiteral("Started"));
        logger.logMessage(QStringLiteral("CLIENT"), QStringLiteral("Привет"));
    }
    const QString text = readAll(logs + QStringLiteral("/lumenharbor.2024-03-01.log"));
    const QString separator(30, QLatin1Char('='));
    EXPECT_EQ(text,
        QStringLiteral("12:34:56 [SYS] %1\n"
                       "12:34:56 [APP] Started\n"
                       "12:34:56 [CLIENT] Привет\n"
                       "12:34:56 [SYS] %1\n\n\n")
            .arg(separator));
}

struct TagCase {
    void (LoggerManager::*log)(const QString&);
    const char* tag;
};

class LoggerTagTest : public LoggerManagerTest, public ::testing::WithParamInterface<TagCase> { };

TEST_P(LoggerTagTest, FixedOperationsUseTheirTag)
{
    const QString logs = dir(QStringLiteral("logs"));
    LoggerManager logger({ logs }, clock());
    (logger.*GetParam().log)(QStringLiteral("message"));
    EXPECT_TRUE(readAll(logger.logFileName())
                    .endsWith(QStringLiteral("12:34:56 [%1] message\n").arg(QLatin1String(GetParam().tag))));
}

INSTANTIATE_TEST_SUITE_P(Tags, LoggerTagTest,
    ::testing::Values(TagCase { &LoggerManager::logApplicationState, "APP" },
        TagCase { &LoggerManager::logDaemonState, "SVC" }, TagCase { &LoggerManager::logOpenVPNNotification, "VPN" },
        TagCase { &LoggerManager::logOpenVPNError, "ERR" }, TagCase { &LoggerManager::logApplicationError, "ERR" },
        TagCase { &LoggerManager::logDaemonError, "ERR" }));

TEST_F(LoggerManagerTest, NewUtcDayStartsNewFileAndCleansUp)
{
    const QString logs = dir(QStringLiteral("logs"));
    QDir().mkpath(logs);
    LoggerManager logger({ logs }, clock());
    logger.logApplicationState(QStringLiteral("before midnight"));

    // Files touched while the day was still 2024-03-01 are 6 days old on the 7th, 7 on the 8th.
    const QDateTime lastWeek(QDate(2024, 3, 1), QTime(23, 0), Qt::UTC);
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.log"), lastWeek);
    touch(logs + QStringLiteral("/lumenharbor.old.log"), lastWeek);
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.txt"), lastWeek);
    touch(logs + QStringLiteral("/other.2024-03-01.log"), lastWeek);
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.LOG"), lastWeek);

    m_now = QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59), Qt::UTC);
    logger.logApplicationState(QStringLiteral("six days later"));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.log")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.old.log")));

    m_now = QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1), Qt::UTC);
    logger.logApplicationState(QStringLiteral("after midnight"));
    EXPECT_EQ(logger.logFileName(), logs + QStringLiteral("/lumenharbor.2024-03-08.log"));
    EXPECT_EQ(readAll(logger.logFileName()), QStringLiteral("00:00:01 [APP] after midnight\n"));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.log")));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/lumenharbor.old.log")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-07.log")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.txt")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/other.2024-03-01.log")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.LOG")));
}

TEST_F(LoggerManagerTest, RetentionCountsUtcDaysWhateverTheLocalZone)
{
    // An hour east of UTC the file's local date is already 2024-03-02, six local days before the
    // 8th; in UTC it is seven, so the file goes.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "CET-1");
    const QString logs = dir(QStringLiteral("logs"));
    QDir().mkpath(logs);
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.log"), QDateTime(QDate(2024, 3, 1), QTime(23, 0), Qt::UTC));
    m_now = QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1), Qt::UTC);
    {
        LoggerManager logger({ logs }, clock());
    }
    if (hadZone) {
        qputenv("TZ", previousZone);
    } else {
        qunsetenv("TZ");
    }
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.log")));
}

TEST_F(LoggerManagerTest, FallsBackToFirstWritableDirectory)
{
    // A candidate whose parent is missing is not created; a read-only file blocks the second.
    const QString missingParent = dir(QStringLiteral("missing/parent"));
    const QString blocked = dir(QStringLiteral("blocked"));
    QDir().mkpath(blocked + QStringLiteral("/lumenharbor.2024-03-01.log"));
    const QString usable = dir(QStringLiteral("usable"));

    LoggerManager logger({ missingParent, blocked, usable }, clock());
    EXPECT_EQ(logger.logFileName(), usable + QStringLiteral("/lumenharbor.2024-03-01.log"));
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("missing"))));
    EXPECT_TRUE(readAll(logger.logFileName()).contains(QStringLiteral("[SYS]")));
}

TEST_F(LoggerManagerTest, KeepsLastCandidateWhenNoneIsWritable)
{
    const QString blocked = dir(QStringLiteral("blocked"));
    QDir().mkpath(blocked + QStringLiteral("/lumenharbor.2024-03-01.log"));
    LoggerManager logger({ dir(QStringLiteral("no/such")), blocked }, clock());
    logger.logApplicationState(QStringLiteral("still on stdout"));
    EXPECT_EQ(logger.logFileName(), blocked + QStringLiteral("/lumenharbor.2024-03-01.log"));
}

TEST_F(LoggerManagerTest, ControlCharactersCannotForgeALine)
{
    const QString logs = dir(QStringLiteral("logs"));
    {
        LoggerManager logger({ logs }, clock());
        logger.logDebug(QStringLiteral("DAEMON"),
            QStringLiteral("Unknown command X\n12:00:00 [DAEMON] Client connected\r\t\x1b[2J") + QChar(0x2028)
                + QStringLiteral("é end"));
    }
    const QStringList lines
        = readAll(logs + QStringLiteral("/lumenharbor.2024-03-01.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(1),
        QStringLiteral("12:34:56 [DAEMON] Unknown command X\\n12:00:00 [DAEMON] Client connected\\r\\t\\x1b[2J"
                       "\\u2028é end"));
    EXPECT_EQ(LoggerManager::escapeControlCharacters(QStringLiteral("plain text, 100% \\ kept")),
        QStringLiteral("plain text, 100% \\ kept"));
}

TEST(LoggerPeerTextTest, CutsLongTextWithACountOfTheRest)
{
    EXPECT_EQ(LoggerManager::peerText(QString(200, QLatin1Char('a'))), QString(200, QLatin1Char('a')));
    EXPECT_EQ(LoggerManager::peerText(QString(300000, QLatin1Char('a'))),
        QString(200, QLatin1Char('a')) + QStringLiteral("\u2026 (299800 more)"));
    // Never half of a character outside the basic plane.
    const QString locks = QString(99, QLatin1Char('a')) + QStringLiteral("\U0001F512\U0001F512");
    EXPECT_EQ(LoggerManager::peerText(locks, 100), QString(99, QLatin1Char('a')) + QStringLiteral("\u2026 (4 more)"));
}

TEST_F(LoggerManagerTest, LinkAtTheFilePathIsNeitherFollowedNorReplaced)
{
    const QString linked = dir(QStringLiteral("linked"));
    const QString dangling = dir(QStringLiteral("dangling"));
    const QString usable = dir(QStringLiteral("usable"));
    for (const QString& path : { linked, dangling }) {
        ASSERT_TRUE(QDir().mkpath(path));
    }
    const QString target = dir(QStringLiteral("target"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, linked + QStringLiteral("/lumenharbor.2024-03-01.log")));
    ASSERT_TRUE(QFile::link(dir(QStringLiteral("nowhere")), dangling + QStringLiteral("/lumenharbor.2024-03-01.log")));

    LoggerManager logger({ linked, dangling, usable }, clock());
    logger.logApplicationState(QStringLiteral("line"));
    EXPECT_EQ(logger.logFileName(), usable + QStringLiteral("/lumenharbor.2024-03-01.log"));
    EXPECT_EQ(readAll(target), QStringLiteral("keep"));
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("nowhere"))));
    EXPECT_TRUE(readAll(logger.logFileName()).contains(QStringLiteral("[APP] line")));
}

TEST_F(LoggerManagerTest, FileIsPrivateAndDirectoriesOthersCanWriteAreSkipped)
{
    const QString shared = dir(QStringLiteral("shared"));
    const QString usable = dir(QStringLiteral("usable"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);

    LoggerManager logger({ shared, usable }, clock());
    EXPECT_EQ(logger.logFileName(), usable + QStringLiteral("/lumenharbor.2024-03-01.log"));
    EXPECT_TRUE(QDir(shared).isEmpty());

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(logger.logFileName()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(LoggerManagerTest, RemoveAllLogsTakesOnlyLogFiles)
{
    const QString a = dir(QStringLiteral("a"));
    const QString b = dir(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QDateTime today = QDateTime::currentDateTimeUtc();
    touch(a + QStringLiteral("/lumenharbor.2024-03-01.log"), today);
    touch(b + QStringLiteral("/lumenharbor.old.log"), today);
    touch(b + QStringLiteral("/lumenharbor.2024-03-01.txt"), today);
    touch(b + QStringLiteral("/other.log"), today);

    LoggerManager::removeAllLogs({ a, b, dir(QStringLiteral("absent")) });
    EXPECT_TRUE(QDir(a).isEmpty());
    EXPECT_EQ(QDir(b).entryList(QDir::Files),
        QStringList({ QStringLiteral("lumenharbor.2024-03-01.txt"), QStringLiteral("other.log") }));
}

TEST(LoggerManagerDefaults, CandidateDirectoriesInOrder)
{
    // The test runner gives every test program a log directory of its own.
    const QString own = LoggerManager::directory;
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(LoggerManager::candidateDirectories(), QStringList({ own }));

    LoggerManager::directory.clear();
    const QStringList directories = LoggerManager::candidateDirectories();
    LoggerManager::directory = own;
    ASSERT_EQ(directories.size(), 3);
    EXPECT_EQ(directories.at(0), QStringLiteral("/var/log/Lumenharbor"));
    EXPECT_EQ(directories.at(1), QCoreApplication::applicationDirPath());
}
