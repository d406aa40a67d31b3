// The daemon's root-only files: what it reads back only when the file is its own and private, and
// how it replaces one.
#include "system/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read and write for the owner only, the mode the read cases treat as private.
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Permissions are set after the write so the result is exactly `permissions`, whatever the umask.
// Any failed step returns false.
bool writePlain(const QString& path, const QByteArray& content, QFile::Permissions permissions = ownerOnly)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
        && file.setPermissions(permissions);
}

// What is at the path before the read: `prepare` makes it and says whether it could.
struct ReadCase {
    const char* name;
    // Gets the file's path and its directory, so a case can put a link target beside the file.
    std::function<bool(const QString& path, const QString& directory)> prepare;
    // `nullopt` when `read` must return nothing. An empty `QByteArray` is a different, successful
    // result.
    std::optional<QByteArray> expected;
    // Part of the problem's text; nullptr when there must be none.
    const char* problem;
    // Such cases skip unless the effective uid is 0.
    bool needsRoot = false;
};

class PrivateFileReadTest : public ::testing::TestWithParam<ReadCase> { };

TEST_P(PrivateFileReadTest, ReadsOnlyAPrivateRegularFileOfItsOwn)
{
    const ReadCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("record.json"));
    ASSERT_TRUE(c.prepare(path, directory.path()));
    // Filled beforehand so that a read with nothing wrong must clear it: "Missing" expects no
    // content and an empty problem, so a missing file is not an error.
    QString problem = QStringLiteral("left from before");
    // A limit of 16 bytes: 16 'x' are read back, while 17 are refused with "bigger than 16 bytes".
    const std::optional<QByteArray> content = PrivateFile(path, 16).read(&problem);
    EXPECT_EQ(content, c.expected);
    if (c.problem) {
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problem))) << problem.toStdString();
    } else {
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PrivateFileReadTest,
    ::testing::Values(
        ReadCase { "Missing", [](const QString&, const QString&) { return true; }, std::nullopt, nullptr },
        ReadCase { "Private", [](const QString& path, const QString&) { return writePlain(path, "{\"a\":1}"); },
            QByteArray("{\"a\":1}"), nullptr },
        ReadCase { "Empty", [](const QString& path, const QString&) { return writePlain(path, ""); }, QByteArray(""),
            nullptr },
        ReadCase { "AtTheLimit",
            [](const QString& path, const QString&) { return writePlain(path, QByteArray(16, 'x')); },
            QByteArray(16, 'x'), nullptr },
        ReadCase { "OverTheLimit",
            [](const QString& path, const QString&) { return writePlain(path, QByteArray(17, 'x')); }, std::nullopt,
            "bigger than 16 bytes" },
        ReadCase { "ReadableByOthers",
            [](const QString& path, const QString&) { return writePlain(path, "{}", ownerOnly | QFile::ReadOther); },
            std::nullopt, "open to other users" },
        ReadCase { "WritableByTheGroup",
            [](const QString& path, const QString&) { return writePlain(path, "{}", ownerOnly | QFile::WriteGroup); },
            std::nullopt, "open to other users" },
        ReadCase { "LinkToAPrivateFile",
            [](const QString& path, const QString& directory) {
                const QString target = QDir(directory).filePath(QStringLiteral("elsewhere"));
                return writePlain(target, "{}") && QFile::link(target, path);
            },
            std::nullopt, "cannot be read" },
        ReadCase { "Directory", [](const QString& path, const QString&) { return QDir().mkdir(path); }, std::nullopt,
            "not a regular file" },
        // Opening must not wait for a writer that never comes.
        ReadCase { "FIFO",
            [](const QString& path, const QString&) {
                // Opening a FIFO for reading blocks until a writer appears, so the test would hang
                // if the type were checked only after opening.
                return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
            },
            std::nullopt, "not a regular file" },
        ReadCase { "OwnedByAnotherUser",
            [](const QString& path, const QString&) {
                // A missing "nobody" entry makes the prepare step fail, and so does the case's
                // assertion.
                const passwd* nobody = ::getpwnam("nobody");
                return nobody && writePlain(path, "{}")
                    && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
            },
            std::nullopt, "belongs to another user", true }),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

class PrivateFileWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    QTemporaryDir directory;
    // Built from `directory`, which is declared first and so is constructed first.
    const QString path = directory.filePath(QStringLiteral("state.json"));
};

TEST_F(PrivateFileWriteTest, WritesARootOnlyFileAndReplacesItWithNothingLeftBeside)
{
    const PrivateFile file(path);
    QString problem;
    ASSERT_TRUE(file.write("first", &problem)) << problem.toStdString();
    ASSERT_TRUE(file.write("second", &problem)) << problem.toStdString();
    // Two writes in a row leave only the second content.
    EXPECT_EQ(file.read(&problem), QByteArray("second"));
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // `QDir::System` also lists broken links and special files, so a leftover temporary file of
    // any kind would show up beside "state.json".
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::System), QStringList({ "state.json" }));
    ASSERT_TRUE(file.remove(&problem));
    EXPECT_FALSE(QFile::exists(path));
    // A second `remove` on a missing file still returns true.
    EXPECT_TRUE(file.remove(&problem)) << "removing what is not there is no error";
}

TEST_F(PrivateFileWriteTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    const QString target = directory.filePath(QStringLiteral("target"));
    ASSERT_TRUE(writePlain(target, "untouched"));
    ASSERT_TRUE(QFile::link(target, path));
    // A link where the temporary file goes is not followed either.
    ASSERT_TRUE(QFile::link(target, path + QStringLiteral(".new")));
    QString problem;
    ASSERT_TRUE(PrivateFile(path).write("new", &problem)) << problem.toStdString();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("untouched"));
    // The path is now a regular file of its own, not the link it was.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(PrivateFile(path).read(&problem), QByteArray("new"));
}

TEST_F(PrivateFileWriteTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const PrivateFile file(path);
    QString problem;
    ASSERT_TRUE(file.write("old", &problem));
    // A directory where the temporary file would go: the write fails before anything is replaced.
    ASSERT_TRUE(QDir().mkdir(path + QStringLiteral(".new")));
    EXPECT_FALSE(file.write("new", &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("cannot be written"))) << problem.toStdString();
    EXPECT_EQ(file.read(&problem), QByteArray("old"));

    // A missing parent directory fails with the same "cannot be written" text.
    EXPECT_FALSE(PrivateFile(directory.filePath(QStringLiteral("missing/state.json"))).write("x", &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("cannot be written"))) << problem.toStdString();
}

} // namespace
