/*
 * Tests the logger that writes tagged, timestamped lines into one file per UTC day, placed in the
 * first acceptable directory of an ordered candidate list. Each logger gets a clock lambda that
 * reads the fixture's m_now, so moving m_now drives day changes and retention without waiting.
 * Files live under a temporary root that is removed after each test. Helpers back-date files,
 * capture standard error by swapping its descriptor, and hand paths to another user for the
 * root-only directory cases. The checks cover framing, tags, rollover and age cleanup, fallback
 * and refusal, escaping, truncation, links, file mode, and holding the chosen directory against
 * later swaps.
 */
#include "core/LoggerManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns an empty string when the file cannot be opened, so a missing log compares equal to an
// empty one. Content is decoded as UTF-8, which the non-ASCII checks depend on.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whatever the process writes to standard error while it lives, read back as text.
class StandardErrorCapture {
public:
    // If the temporary file fails to open, standard error is not redirected, and the capture later
    // reads back nothing.
    StandardErrorCapture()
    {
        // Flushes before the swap so text already buffered by stdio reaches the real stream and
        // not the capture file.
        std::fflush(stderr);
        // Keeps a copy of the real descriptor so restore() can put it back; a failed dup leaves -1
        // and makes restore() do nothing.
        m_saved = ::dup(STDERR_FILENO);
        if (m_file.open()) {
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    // The destructor body restores the descriptor before m_file is destroyed, so standard error
    // never points at a removed file.
    ~StandardErrorCapture() { restore(); }
    QString text() const
    {
        // Flushes so lines still in the stdio buffer are in the file before it is read. Reading
        // through a second QFile opened by name leaves the capture's own handle untouched.
        std::fflush(stderr);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    void restore()
    {
        // Resetting m_saved to -1 makes a second call a no-op.
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Falls back to 65534 when the user database has no "nobody" entry.
uid_t nobodyUid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

bool changeOwner(const QString& path, uid_t owner)
{
    // lchown changes the link itself rather than its target, which the link-owner cases need; a
    // group of -1 leaves the group unchanged. Returns true only on success.
    return ::lchown(QFile::encodeName(path).constData(), owner, static_cast<gid_t>(-1)) == 0;
}

// ASSERT_* in a void helper returns only from the helper, so the calling test carries on after a
// failure here.
void touch(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    // Opening WriteOnly truncates, so an existing log is replaced by the three bytes "old".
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

    // Every line's time and the default file name come from this instant: 12:34:56 on 2024-03-01,
    // UTC.
    QDateTime m_now = QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56), Qt::UTC);
    LoggerManager::Clock clock()
    {
        // The lambda captures this and reads m_now on each call, so a test changes the time by
        // assigning m_now. Every logger built from it is a local of the test body and dies before
        // the fixture.
        return [this] { return m_now; };
    }

    QTemporaryDir m_root;
};

// The constructor writes a SYS separator line; destruction writes another, followed by two blank
// lines. The logger is scoped so the closing frame is on disk before the file is read.
TEST_F(LoggerManagerTest, WritesFramedLinesToDatedFile)
{
    const QString logs = dir(QStringLiteral("logs"));
    {
        // Only the temporary root exists; the logger creates "logs" under it.
        LoggerManager logger({ logs }, clock());
        logger.logApplicationState(QStringLiteral("Started"));
        logger.logMessage(QStringLiteral("CLIENT"), QStringLiteral("Привет"));
    }
    // The file's date is the clock's UTC date, not the wall clock's.
    const QString text = readAll(logs + QStringLiteral("/lumenharbor.2024-03-01.log"));
    // The separator is 30 '=' characters.
    const QString separator(30, QLatin1Char('='));
    EXPECT_EQ(text,
        QStringLiteral("12:34:56 [SYS] %1\n"
                       "12:34:56 [APP] Started\n"
                       "12:34:56 [CLIENT] Привет\n"
                       "12:34:56 [SYS] %1\n\n\n")
            .arg(separator));
}

// Pairs a pointer to a one-argument log method with the tag that method must write.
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
    // Only the end of the file is compared, because the file also starts with the constructor's
    // SYS frame.
    EXPECT_TRUE(readAll(logger.logFileName())
                    .endsWith(QStringLiteral("12:34:56 [%1] message\n").arg(QLatin1String(GetParam().tag))));
}

// The three error methods share the ERR tag, so each of them is a separate case.
INSTANTIATE_TEST_SUITE_P(Tags, LoggerTagTest,
    ::testing::Values(TagCase { &LoggerManager::logApplicationState, "APP" },
        TagCase { &LoggerManager::logDaemonState, "SVC" }, TagCase { &LoggerManager::logOpenVPNNotification, "VPN" },
        TagCase { &LoggerManager::logOpenVPNError, "ERR" }, TagCase { &LoggerManager::logApplicationError, "ERR" },
        TagCase { &LoggerManager::logDaemonError, "ERR" }));

// Cleanup removes files named like the day's logs (lower-case ".log") once they are seven UTC days
// old. It runs when the day changes.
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
    // These three names must survive: a wrong extension, another prefix, and an upper-case
    // extension.
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.txt"), lastWeek);
    touch(logs + QStringLiteral("/other.2024-03-01.log"), lastWeek);
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.LOG"), lastWeek);

    // The 7th is already a new day, so a 2024-03-07 file is opened, yet files six days old stay.
    m_now = QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59), Qt::UTC);
    logger.logApplicationState(QStringLiteral("six days later"));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.log")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/lumenharbor.old.log")));

    // One second past midnight on the 8th gives a new file, and the back-dated files are now seven
    // days old and go.
    m_now = QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1), Qt::UTC);
    logger.logApplicationState(QStringLiteral("after midnight"));
    EXPECT_EQ(logger.logFileName(), logs + QStringLiteral("/lumenharbor.2024-03-08.log"));
    // A rolled-over file starts with the line itself, without the separator the constructor
    // writes.
    EXPECT_EQ(readAll(logger.logFileName()), QStringLiteral("00:00:01 [APP] after midnight\n"));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/lumenharbor.2024-03-01.log")));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/lumenharbor.old.log")));
    // The file of the 7th, one day old, is kept.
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
    // The old value is saved so the zone can be put back.
    const QByteArray previousZone = qgetenv("TZ");
    // In POSIX TZ form the offset is west of UTC, so "-1" is one hour east.
    qputenv("TZ", "CET-1");
    const QString logs = dir(QStringLiteral("logs"));
    QDir().mkpath(logs);
    // 23:00 UTC on the 1st is 00:00 on the 2nd in that zone.
    touch(logs + QStringLiteral("/lumenharbor.2024-03-01.log"), QDateTime(QDate(2024, 3, 1), QTime(23, 0), Qt::UTC));
    m_now = QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1), Qt::UTC);
    {
        // Cleanup already runs at construction, so creating the logger is enough. The scope ends
        // it before the zone is restored.
        LoggerManager logger({ logs }, clock());
    }
    // Unsetting differs from setting an empty value, so an absent TZ is removed rather than
    // restored as empty.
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
    // A directory with the log file's name makes the file impossible to open there.
    QDir().mkpath(blocked + QStringLiteral("/lumenharbor.2024-03-01.log"));
    const QString usable = dir(QStringLiteral("usable"));

    // The order of candidates matters: the first one that qualifies is used.
    LoggerManager logger({ missingParent, blocked, usable }, clock());
    EXPECT_EQ(logger.logFileName(), usable + QStringLiteral("/lumenharbor.2024-03-01.log"));
    // Not even the first missing level of the path is created.
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("missing"))));
    // The chosen file carries the constructor's SYS frame line.
    EXPECT_TRUE(readAll(logger.logFileName()).contains(QStringLiteral("[SYS]")));
}

TEST_F(LoggerManagerTest, WritesNothingAndSaysSoOnceWhenNoCandidateQualifies)
{
    const QString blocked = dir(QStringLiteral("blocked"));
    QDir().mkpath(blocked + QStringLiteral("/lumenharbor.2024-03-01.log"));
    const QString shared = dir(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // mkpath's mode is subject to the umask, so chmod sets world-writable explicitly; such a
    // directory must be refused.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    QString errors;
    {
        // The capture is built before the logger so the refusal notice is caught.
        const StandardErrorCapture capture;
        LoggerManager logger({ dir(QStringLiteral("no/such")), blocked, shared }, clock());
        // Two lines are logged to prove the notice is printed once, not once per line.
        logger.logApplicationState(QStringLiteral("still on stdout"));
        logger.logApplicationState(QStringLiteral("and again"));
        EXPECT_TRUE(logger.logFileName().isEmpty());
        // Read while the capture is still active, since its destructor restores the real stream.
        errors = capture.text();
    }
    EXPECT_EQ(errors.count(QStringLiteral("Log lines go to standard output only")), 1) << errors.toStdString();
    // The notice names the refused shared directory.
    EXPECT_TRUE(errors.contains(shared)) << errors.toStdString();
    EXPECT_TRUE(QDir(shared).isEmpty());
    // The blocking directory still holds only what the test put there.
    EXPECT_EQ(QDir(blocked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ QStringLiteral("lumenharbor.2024-03-01.log") }));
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
    // Three lines are the opening frame, the message and the closing frame; a forged newline would
    // make four.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(1),
        QStringLiteral("12:34:56 [DAEMON] Unknown command X\\n12:00:00 [DAEMON] Client connected\\r\\t\\x1b[2J"
                       "\\u2028é end"));
    // Printable text, backslash and percent included, is returned unchanged.
    EXPECT_EQ(LoggerManager::escapeControlCharacters(QStringLiteral("plain text, 100% \\ kept")),
        QStringLiteral("plain text, 100% \\ kept"));
}

TEST(LoggerPeerTextTest, CutsLongTextWithACountOfTheRest)
{
    // The default limit is 200 characters. Exactly 200 is kept whole; 300000 keeps 200, then an
    // ellipsis and the remaining count, 299800.
    EXPECT_EQ(LoggerManager::peerText(QString(200, QLatin1Char('a'))), QString(200, QLatin1Char('a')));
    EXPECT_EQ(LoggerManager::peerText(QString(300000, QLatin1Char('a'))),
        QString(200, QLatin1Char('a')) + QStringLiteral("\u2026 (299800 more)"));
    // Never half of a character outside the basic plane.
    const QString locks = QString(99, QLatin1Char('a')) + QStringLiteral("\U0001F512\U0001F512");
    // 99 'a' plus two surrogate pairs is 103 UTF-16 units. A cut at 100 would split the first
    // pair, so the cut falls back to 99 and the rest is counted as 4 units.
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
    // A link to an existing file sits where the day's log would go; writing through it would
    // change "keep".
    ASSERT_TRUE(QFile::link(target, linked + QStringLiteral("/lumenharbor.2024-03-01.log")));
    // A dangling link: following it would create "nowhere".
    ASSERT_TRUE(QFile::link(dir(QStringLiteral("nowhere")), dangling + QStringLiteral("/lumenharbor.2024-03-01.log")));

    LoggerManager logger({ linked, dangling, usable }, clock());
    logger.logApplicationState(QStringLiteral("line"));
    EXPECT_EQ(logger.logFileName(), usable + QStringLiteral("/lumenharbor.2024-03-01.log"));
    // The link's target is untouched, and both directories with links are skipped.
    EXPECT_EQ(readAll(target), QStringLiteral("keep"));
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("nowhere"))));
    EXPECT_TRUE(readAll(logger.logFileName()).contains(QStringLiteral("[APP] line")));
}

TEST_F(LoggerManagerTest, FileIsPrivateAndDirectoriesOthersCanWriteAreSkipped)
{
    const QString shared = dir(QStringLiteral("shared"));
    const QString usable = dir(QStringLiteral("usable"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // Made world-writable after mkpath, so the directory is skipped without anything being created
    // in it.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);

    LoggerManager logger({ shared, usable }, clock());
    EXPECT_EQ(logger.logFileName(), usable + QStringLiteral("/lumenharbor.2024-03-01.log"));
    EXPECT_TRUE(QDir(shared).isEmpty());

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(logger.logFileName()).constData(), &status), 0);
    // The mask 07777 includes the setuid, setgid and sticky bits, so they must be clear as well.
    // The expected mode is owner read-write and group read.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(LoggerManagerTest, RemoveAllLogsTakesOnlyLogFiles)
{
    const QString a = dir(QStringLiteral("a"));
    const QString b = dir(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    // removeAllLogs is static and takes no clock; files of today are removed too, so removal does
    // not depend on age.
    const QDateTime today = QDateTime::currentDateTimeUtc();
    touch(a + QStringLiteral("/lumenharbor.2024-03-01.log"), today);
    touch(b + QStringLiteral("/lumenharbor.old.log"), today);
    touch(b + QStringLiteral("/lumenharbor.2024-03-01.txt"), today);
    touch(b + QStringLiteral("/other.log"), today);

    // A candidate that does not exist is passed over.
    LoggerManager::removeAllLogs({ a, b, dir(QStringLiteral("absent")) });
    EXPECT_TRUE(QDir(a).isEmpty());
    // Only files named like logs are taken: the .txt file and the other prefix remain, listed in
    // name order.
    EXPECT_EQ(QDir(b).entryList(QDir::Files),
        QStringList({ QStringLiteral("lumenharbor.2024-03-01.txt"), QStringLiteral("other.log") }));
}

TEST(LoggerManagerDefaults, CandidateDirectoriesInOrder)
{
    // The test runner gives every test program a log directory of its own.
    const QString own = LoggerManager::directory;
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(LoggerManager::candidateDirectories(), QStringList({ own }));

    // Clearing the static override gives the built-in list. It is restored at once, before any
    // assertion can end the test with it empty.
    LoggerManager::directory.clear();
    const QStringList directories = LoggerManager::candidateDirectories();
    LoggerManager::directory = own;
    // Three candidates are expected; only the first two are compared.
    ASSERT_EQ(directories.size(), 3);
    EXPECT_EQ(directories.at(0), QStringLiteral("/var/log/Lumenharbor"));
    EXPECT_EQ(directories.at(1), QCoreApplication::applicationDirPath());
}

// The candidate directory as the root daemon might be given it, and whether its log may go there.
struct DirectoryCase {
    // The name serves both as the generated test name and as the output of PrintTo.
    const char* name;
    // Prepares the directory under the test's own root and returns the candidate's path; an empty
    // path when it needs root and the test runs as another user.
    std::function<QString(const QString& root)> prepare;
    // Whether the log file must end up in the candidate, or nowhere at all.
    bool used;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const DirectoryCase& directoryCase, std::ostream* out)
{
    *out << directoryCase.name;
}

class LogDirectoryCaseTest : public LoggerManagerTest, public ::testing::WithParamInterface<DirectoryCase> { };

TEST_P(LogDirectoryCaseTest, IsUsedOnlyWhenNoOtherUserCanChangeIt)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a directory to another user needs root";
    }
    const QString candidate = GetParam().prepare(m_root.path());
    // An empty path means preparing the case failed.
    ASSERT_FALSE(candidate.isEmpty());
    QString file;
    {
        // Captures standard error only to keep the refusal notice out of the test output.
        const StandardErrorCapture quiet;
        LoggerManager logger({ candidate }, clock());
        logger.logApplicationState(QStringLiteral("line"));
        file = logger.logFileName();
    }
    const QString expected
        = QDir::cleanPath(QDir(candidate).absolutePath()) + QStringLiteral("/lumenharbor.2024-03-01.log");
    if (GetParam().used) {
        EXPECT_EQ(file, expected);
        EXPECT_TRUE(readAll(expected).contains(QStringLiteral("[APP] line")));
    } else {
        EXPECT_TRUE(file.isEmpty()) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(expected));
        // Nothing at all under the test's root but what the case made.
        QDirIterator it(m_root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            EXPECT_FALSE(it.next().contains(QStringLiteral("lumenharbor."))) << it.filePath().toStdString();
        }
    }
}

namespace {

// mkpath makes any missing parents with its default mode; only the last directory gets the mode
// and owner. Because mkpath succeeds on an existing directory, a later call can re-chmod a parent.
// Returns empty on any failure.
QString makeDirectory(const QString& path, mode_t mode, std::optional<uid_t> owner = std::nullopt)
{
    if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), mode) != 0
        || (owner && !changeOwner(path, *owner))) {
        return {};
    }
    return path;
}

// The owner is set on the link itself. Returns empty when either step fails.
QString makeLink(const QString& target, const QString& link, std::optional<uid_t> owner = std::nullopt)
{
    if (!QFile::link(target, link) || (owner && !changeOwner(link, *owner))) {
        return {};
    }
    return link;
}

} // namespace

// Each case's name becomes its test name through the last argument.
INSTANTIATE_TEST_SUITE_P(Directories, LogDirectoryCaseTest,
    ::testing::Values(
        DirectoryCase { "OwnPrivate", [](const QString& r) { return makeDirectory(r + "/logs", 0700); }, true },
        DirectoryCase { "OwnReadableByAll", [](const QString& r) { return makeDirectory(r + "/logs", 0755); }, true },
        DirectoryCase { "MissingIsMade", [](const QString& r) { return r + "/logs"; }, true },
        DirectoryCase { "MissingParentIsNotMade", [](const QString& r) { return r + "/missing/logs"; }, false },
        DirectoryCase { "OwnedByAnotherUser",
            [](const QString& r) { return makeDirectory(r + "/logs", 0755, nobodyUid()); }, false },
        DirectoryCase { "GroupWritable", [](const QString& r) { return makeDirectory(r + "/logs", 0770); }, false },
        DirectoryCase { "WorldWritable", [](const QString& r) { return makeDirectory(r + "/logs", 0777); }, false },
        DirectoryCase {
            "StickyWorldWritable", [](const QString& r) { return makeDirectory(r + "/logs", 01777); }, false },
        DirectoryCase { "LinkToOwnDirectory",
            [](const QString& r) { return makeLink(makeDirectory(r + "/real", 0700), r + "/logs"); }, false },
        DirectoryCase { "UnderOwnLink",
            [](const QString& r) {
                // The link's result is ignored; if it failed, creating the directory through it
                // fails and the case returns empty.
                makeLink(makeDirectory(r + "/real", 0755), r + "/link");
                // The candidate is reached through a link owned by root, and it is accepted.
                return makeDirectory(r + "/link/logs", 0700).isEmpty() ? QString() : r + "/link/logs";
            },
            true },
        DirectoryCase { "UnderLinkOfAnotherUser",
            [](const QString& r) {
                // The link is handed to another user, while the directory is made through the real
                // path.
                makeLink(makeDirectory(r + "/real", 0755), r + "/link", nobodyUid());
                // The candidate path goes through that user's link, which must make it unusable.
                return makeDirectory(r + "/real/logs", 0700).isEmpty() ? QString() : r + "/link/logs";
            },
            false },
        DirectoryCase { "InsideDirectoryOfAnotherUser",
            [](const QString& r) {
                const QString logs = makeDirectory(r + "/theirs/logs", 0700);
                // logs is made first, then its parent is handed to another user.
                return changeOwner(r + "/theirs", nobodyUid()) ? logs : QString();
            },
            false },
        DirectoryCase { "InsideGroupWritableDirectory",
            [](const QString& r) {
                const QString logs = makeDirectory(r + "/shared/logs", 0700);
                // The parent is made group-writable only after the child exists; makeDirectory on
                // an existing path just changes its mode.
                return makeDirectory(r + "/shared", 0775).isEmpty() ? QString() : logs;
            },
            false },
        DirectoryCase { "InsideStickyDirectory",
            [](const QString& r) {
                const QString logs = makeDirectory(r + "/sticky/logs", 0700);
                // A sticky, world-writable parent, unlike a plain shared one, still lets the logs
                // directory be used.
                return makeDirectory(r + "/sticky", 01777).isEmpty() ? QString() : logs;
            },
            true }),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });

// The directory is held from the first line on: a link put in its place, or in place of the day's
// file, never takes root's next lines somewhere else.
TEST_F(LoggerManagerTest, LinkSwappedInAfterStartDoesNotRedirectTheLog)
{
    const QString logs = dir(QStringLiteral("logs"));
    const QString moved = dir(QStringLiteral("moved"));
    const QString elsewhere = dir(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString name = QStringLiteral("/lumenharbor.2024-03-01.log");

    // The directory chosen at the first line stays in use even after the path changes.
    LoggerManager logger({ logs }, clock());
    logger.logApplicationState(QStringLiteral("first"));
    // The real directory moves away, and a link to another directory takes its old path.
    ASSERT_TRUE(QDir().rename(logs, moved));
    ASSERT_TRUE(QFile::link(elsewhere, logs));
    logger.logApplicationState(QStringLiteral("after the directory was swapped"));
    // Nothing is written through the new link: the line lands in the moved directory.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_TRUE(readAll(moved + name).contains(QStringLiteral("[APP] after the directory was swapped")));

    // The day's file in the held directory swapped for a link to a file elsewhere.
    const QString target = elsewhere + QStringLiteral("/target");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_TRUE(QFile::remove(moved + name));
    // The day's file inside the held directory becomes a link to a file holding "keep".
    ASSERT_TRUE(QFile::link(target, moved + name));
    logger.logApplicationState(QStringLiteral("after the file was swapped"));
    // The line must not be written through that link.
    EXPECT_EQ(readAll(target), QStringLiteral("keep"));

    // A new day's file goes into the held directory as well.
    m_now = m_now.addDays(1);
    // The file of 2024-03-02 is created in the moved directory, and "elsewhere" still holds only
    // the target.
    logger.logApplicationState(QStringLiteral("next day"));
    EXPECT_EQ(
        QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("target") }));
    EXPECT_TRUE(
        readAll(moved + QStringLiteral("/lumenharbor.2024-03-02.log")).contains(QStringLiteral("[APP] next day")));
}
