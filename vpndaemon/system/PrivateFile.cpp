/*
 * Reads, writes and removes one small file by raw descriptor calls. A read opens the path without
 * following a link, then checks type, owner, mode and size with fstat on that same descriptor, so
 * every check applies to the file actually read. A write fills a fresh ".new" file beside the
 * target, flushes it to the disk and renames it over the target. The Descriptor guard closes every
 * descriptor on each early return.
 */
#include "system/PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run before any other call can overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~Descriptor()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Gives -1 after close().
    int get() const { return m_descriptor; }
    // Closes now, for the error close() reports.
    bool close()
    {
        // The field becomes -1 before ::close, so the destructor never closes the same number a
        // second time, even when ::close fails.
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

} // namespace

PrivateFile::PrivateFile(QString path, qint64 maximumSize)
    : m_path(std::move(path))
    , m_maximumSize(maximumSize)
{
}

std::optional<QByteArray> PrivateFile::read(QString* problem) const
{
    // Cleared first: an empty problem with no content is how a missing file is told apart from a
    // failure.
    problem->clear();
    const QByteArray encoded = QFile::encodeName(m_path);
    // O_NONBLOCK: a FIFO put in the file's place must not hold the daemon.
    const Descriptor descriptor(::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (descriptor.get() < 0) {
        // Only ENOENT is silent; a symbolic link at the path fails because of O_NOFOLLOW and is
        // reported.
        if (errno != ENOENT) {
            *problem = QStringLiteral("%1 cannot be read: %2").arg(m_path, systemError());
        }
        return std::nullopt;
    }
    struct stat status { };
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // may name a moment later.
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *problem = QStringLiteral("%1 is not a regular file").arg(m_path);
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        *problem = QStringLiteral("%1 belongs to another user").arg(m_path);
        return std::nullopt;
    }
    // 077 keeps the group and other bits: mode 0640 leaves 040 and is refused, while 0600 leaves 0
    // and passes.
    if ((status.st_mode & 077) != 0) {
        *problem = QStringLiteral("%1 is open to other users").arg(m_path);
        return std::nullopt;
    }
    // Refuses early on the size fstat saw, before any buffer is allocated.
    if (status.st_size > m_maximumSize) {
        *problem = QStringLiteral("%1 is bigger than %2 bytes").arg(m_path).arg(m_maximumSize);
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since fstat().
    QByteArray content(static_cast<int>(m_maximumSize) + 1, Qt::Uninitialized);
    qint64 total = 0;
    // Reads until the buffer of limit plus one is full or the file ends; with the default 64 KiB
    // limit the buffer holds 65537 bytes, and a read interrupted by a signal is retried.
    while (total < content.size()) {
        const ssize_t got
            = ::read(descriptor.get(), content.data() + total, static_cast<size_t>(content.size() - total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *problem = QStringLiteral("%1 cannot be read: %2").arg(m_path, systemError());
            return std::nullopt;
        }
        // A zero-byte read is the end of the file.
        if (got == 0) {
            break;
        }
        total += got;
    }
    // total can exceed the limit only when the file held more bytes than allowed, e.g. 65537 bytes
    // read against a limit of 65536.
    if (total > m_maximumSize) {
        *problem = QStringLiteral("%1 is bigger than %2 bytes").arg(m_path).arg(m_maximumSize);
        return std::nullopt;
    }
    // Shrinks the buffer to the bytes actually read.
    content.truncate(static_cast<int>(total));
    return content;
}

bool PrivateFile::write(const QByteArray& content, QString* problem) const
{
    // The temporary lies in the same directory as the target, so the rename below stays within one
    // file system.
    const QString temporary = m_path + QStringLiteral(".new");
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    // A leftover of an interrupted write (or anything else put there) goes; O_EXCL then refuses
    // whatever appears in its place meanwhile, a link included.
    ::unlink(encodedTemporary.constData());
    // Created with 0600 from the start, so there is no moment when the new content is open to
    // others.
    Descriptor descriptor(
        ::open(encodedTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (descriptor.get() < 0) {
        *problem = QStringLiteral("%1 cannot be written: %2").arg(temporary, systemError());
        return false;
    }
    qint64 total = 0;
    // Short writes continue from where they stopped; an error or a zero-byte write ends the loop,
    // leaving total short so the check below fails.
    while (total < content.size()) {
        const ssize_t written
            = ::write(descriptor.get(), content.constData() + total, static_cast<size_t>(content.size() - total));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        total += written;
    }
    // Order matters: every byte written, then fsync to reach the disk, then close with its error
    // checked; a failed fsync skips close here and the guard closes instead.
    const bool complete = total == content.size() && ::fsync(descriptor.get()) == 0 && descriptor.close();
    // The rename runs only on a complete write; on any failure the temporary is removed and the
    // target keeps its old content.
    if (!complete || std::rename(encodedTemporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
        *problem = QStringLiteral("%1 cannot be written: %2").arg(m_path, systemError());
        ::unlink(encodedTemporary.constData());
        return false;
    }
    return true;
}

bool PrivateFile::remove(QString* problem) const
{
    // A missing file counts as already removed.
    if (::unlink(QFile::encodeName(m_path).constData()) != 0 && errno != ENOENT) {
        *problem = QStringLiteral("%1 cannot be removed: %2").arg(m_path, systemError());
        return false;
    }
    return true;
}
