#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file only the daemon may read or write (mode 0600, owned by the daemon's user), as the daemon
// keeps its records, its DNS state and openvpn's configuration. It is read without following a
// link and only when it is a regular file of the daemon's own, not readable or writable by anyone
// else, and not bigger than its limit; it is written beside itself, flushed to the disk and renamed
// over, so that a reader finds the old text or the new one, never half of either.
class PrivateFile {
public:
    // Far more than any record holds; a bigger file is not the daemon's.
    static constexpr qint64 DefaultMaximumSize = 64 * 1024;

    explicit PrivateFile(QString path, qint64 maximumSize = DefaultMaximumSize);

    // The content; nothing with `problem` empty when the file does not exist, nothing with `problem`
    // set when it exists but is not a private file of the daemon's own or cannot be read.
    std::optional<QByteArray> read(QString* problem) const;
    // False with `problem` set when the file cannot be written; the old one, if any, stays then.
    bool write(const QByteArray& content, QString* problem) const;
    // Removing a file that is not there is no error.
    bool remove(QString* problem) const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
    qint64 m_maximumSize;
};
