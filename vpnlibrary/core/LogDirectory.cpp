#include "core/LogDirectory.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool trustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

bool othersCanWrite(const struct stat& status)
{
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A directory above the log directory: only this user or root may rename or replace what it holds,
// or, when it is sticky, anything that is not theirs.
bool trustedParent(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && trustedOwner(status.st_uid)
        && (!othersCanWrite(status) || (status.st_mode & S_ISVTX) != 0);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Every directory on the path as written, and every link on it, before the last component.
bool pathIsTrusted(const QString& absolutePath, QString* problem)
{
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        prefix += QLatin1Char('/') + parts.at(i);
        const QByteArray encoded = QFile::encodeName(prefix);
        struct stat status { };
        if (::lstat(encoded.constData(), &status) != 0) {
            *problem = QStringLiteral("%1: %2").arg(prefix, systemError());
            return false;
        }
        if (S_ISLNK(status.st_mode) && !trustedOwner(status.st_uid)) {
            *problem = QStringLiteral("%1 is a link of another user").arg(prefix);
            return false;
        }
        if (::stat(encoded.constData(), &status) != 0 || !trustedParent(status)) {
            *problem = QStringLiteral("%1 can be changed by another user").arg(prefix);
            return false;
        }
    }
    return true;
}

// The directories that really hold `descriptor`'s directory, up to the root.
bool ancestorsAreTrusted(int descriptor, QString* problem)
{
    struct stat child { };
    if (::fstat(descriptor, &child) != 0) {
        return false;
    }
    int current = ::dup(descriptor);
    bool trusted = current >= 0;
    while (trusted) {
        // O_PATH: looking at a parent needs only the right to pass through it, not to list it.
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = parent;
        struct stat status { };
        if (parent < 0 || ::fstat(parent, &status) != 0) {
            *problem = QStringLiteral("the directories above it cannot be checked: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            trusted = false;
            break;
        }
        if (status.st_dev == child.st_dev && status.st_ino == child.st_ino) {
            break; // the root is its own parent
        }
        if (!trustedParent(status)) {
            *problem = QStringLiteral("a directory above it can be changed by another user");
            trusted = false;
            break;
        }
        child = status;
    }
    if (current >= 0) {
        ::close(current);
    }
    return trusted;
}

} // namespace

std::optional<LogDirectory> LogDirectory::open(const QString& path, QString* problem)
{
    const QString absolutePath = QDir::cleanPath(QDir(path).absolutePath());
    if (!pathIsTrusted(absolutePath, problem)) {
        return std::nullopt;
    }
    const QByteArray encoded = QFile::encodeName(absolutePath);
    // Only this directory: a missing parent means the candidate is not meant to be used.
    ::mkdir(encoded.constData(), 0755);
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        *problem = systemError();
        return std::nullopt;
    }
    LogDirectory directory(descriptor, absolutePath);
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !trustedOwner(status.st_uid)) {
        *problem = QStringLiteral("it belongs to another user");
        return std::nullopt;
    }
    // Not even when sticky: another user could make the day's file first and read what follows.
    if (othersCanWrite(status)) {
        *problem = QStringLiteral("its group or other users can write to it");
        return std::nullopt;
    }
    if (!ancestorsAreTrusted(descriptor, problem)) {
        return std::nullopt;
    }
    return directory;
}

LogDirectory::LogDirectory(int descriptor, QString path)
    : m_descriptor(descriptor)
    , m_path(std::move(path))
{
}

LogDirectory::LogDirectory(LogDirectory&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_path(std::move(other.m_path))
{
}

LogDirectory& LogDirectory::operator=(LogDirectory&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

LogDirectory::~LogDirectory()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

int LogDirectory::openFile(const QString& name) const
{
    // O_NOFOLLOW: a link planted at the file's name is refused, never written through. O_NONBLOCK
    // keeps a FIFO in its place from stalling the process; the file check below refuses it.
    const int descriptor = ::openat(m_descriptor, QFile::encodeName(name).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640);
    if (descriptor < 0) {
        return -1;
    }
    struct stat status { };
    // A second name would be a hard link to a file somewhere else.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || status.st_nlink != 1) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void LogDirectory::removeFiles(
    const std::function<bool(const QString& name, const QDateTime& modifiedUtc)>& select) const
{
    const int listing = ::dup(m_descriptor);
    if (listing < 0) {
        return;
    }
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    // A fresh listing from the start, whatever an earlier one left in the shared offset.
    ::rewinddir(entries);
    QStringList chosen;
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status { };
        if (::fstatat(m_descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (select(name, QDateTime::fromSecsSinceEpoch(status.st_mtime, Qt::UTC))) {
            chosen << name;
        }
    }
    ::closedir(entries);
    for (const QString& name : chosen) {
        ::unlinkat(m_descriptor, QFile::encodeName(name).constData(), 0);
    }
}
