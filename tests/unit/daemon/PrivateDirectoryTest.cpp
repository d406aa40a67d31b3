/*
 * Each case leaves something at a path inside a temporary directory (nothing, a directory of its
 * own in some mode, a directory of the `nobody` uid, a symlink or a regular file), then runs
 * `PrivateDirectory::prepare` on that path. Accepted cases must end as a directory of mode 0700,
 * owned by the effective user, with an empty problem. Refused cases must name the path in the
 * problem and leave its mode and owner as `lstat` saw them before. Cases that need another owner
 * skip unless the test runs as root.
 */
#include "system/PrivateDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used as both the owner and the group when `makeDirectory` hands a directory away.
constexpr uid_t nobody = 65534;

struct DirectoryCase {
    const char* name;
    // Leaves something at `path` (or nothing); false when that needs root and the test has not.
    std::function<bool(const QString& path)> leave;
    // The result `prepare` must return; it also picks which of the two sets of checks below
    // applies.
    bool accepted;
};

void PrintTo(const DirectoryCase& directoryCase, std::ostream* out)
{
    *out << directoryCase.name;
}

// The `chmod` after `mkdir` is needed because `mkdir` masks its mode with the umask: under umask
// 022, 0777 would come out 0755. `lchown` only runs when the owner differs, so no root is needed
// for the test's own directories.
bool makeDirectory(const QString& path, mode_t mode, uid_t owner = ::geteuid())
{
    const QByteArray encoded = QFile::encodeName(path);
    return ::mkdir(encoded.constData(), mode) == 0 && ::chmod(encoded.constData(), mode) == 0
        && (owner == ::geteuid() || ::lchown(encoded.constData(), owner, nobody) == 0);
}

// Uses `lstat`, so a symlink is described as a link and not as its target. On failure, such as a
// missing path, the zero-initialised struct comes back unchanged.
struct stat statusOf(const QString& path)
{
    struct stat status { };
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

} // namespace

class PrivateDirectoryTest : public ::testing::TestWithParam<DirectoryCase> { };

// The daemon's run and state directories: made or taken only when they are its own, and then
// closed to everyone else, whatever mode they had.
TEST_P(PrivateDirectoryTest, IsTakenOnlyWhenItIsTheDaemonsOwnAndThenIsRootOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QStringLiteral("state"));
    if (!GetParam().leave(path)) {
        GTEST_SKIP() << "handing a directory to another user needs root";
    }
    // The state before `prepare`, which refused cases are compared against.
    const struct stat before = statusOf(path);

    QString problem;
    const bool accepted = PrivateDirectory::prepare(path, &problem);
    EXPECT_EQ(accepted, GetParam().accepted) << problem.toStdString();
    const struct stat after = statusOf(path);
    if (GetParam().accepted) {
        EXPECT_TRUE(problem.isEmpty());
        EXPECT_TRUE(S_ISDIR(after.st_mode));
        // The 07777 mask keeps the permission and setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(after.st_mode & 07777, 0700u);
        EXPECT_EQ(after.st_uid, ::geteuid());
    } else {
        EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
        // Left exactly as it was.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
    }
}

// The link case is refused even though its target is a directory of its own.
INSTANTIATE_TEST_SUITE_P(Directories, PrivateDirectoryTest,
    ::testing::Values(DirectoryCase { "Missing", [](const QString&) { return true; }, true },
        DirectoryCase { "OwnOpenToAll", [](const QString& p) { return makeDirectory(p, 0755); }, true },
        DirectoryCase { "OwnWorldWritable", [](const QString& p) { return makeDirectory(p, 0777); }, true },
        DirectoryCase { "OwnAlreadyPrivate", [](const QString& p) { return makeDirectory(p, 0700); }, true },
        DirectoryCase { "OfAnotherUser",
            [](const QString& p) { return ::geteuid() == 0 && makeDirectory(p, 0755, nobody); }, false },
        DirectoryCase { "OfAnotherUserAndPrivate",
            [](const QString& p) { return ::geteuid() == 0 && makeDirectory(p, 0700, nobody); }, false },
        DirectoryCase { "LinkToOwnDirectory",
            [](const QString& p) { return makeDirectory(p + "-real", 0755) && QFile::link(p + "-real", p); }, false },
        DirectoryCase { "RegularFile",
            [](const QString& p) {
                QFile file(p);
                return file.open(QIODevice::WriteOnly);
            },
            false }),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });
