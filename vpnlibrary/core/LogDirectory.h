#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// A log directory opened once and held by its descriptor: every file is made inside the directory
// that was checked, whatever is later renamed or linked in place of its path. The daemon logs as
// root, so a directory is used only when no other user can change what it holds or where it is.
class LogDirectory {
public:
    // The directory at `path`, made when missing (that directory only, never its parents), or
    // nullopt with `problem` set. Refused: a link as the directory itself, a link that another user
    // owns anywhere on the path, a directory that a user other than this one or root owns or that
    // its group or others can write to, or a directory inside one that another user can change (a
    // sticky directory such as /tmp excepted, where nobody can replace what is not theirs).
    static std::optional<LogDirectory> open(const QString& path, QString* problem);

    LogDirectory(LogDirectory&& other) noexcept;
    LogDirectory& operator=(LogDirectory&& other) noexcept;
    LogDirectory(const LogDirectory&) = delete;
    LogDirectory& operator=(const LogDirectory&) = delete;
    ~LogDirectory();

    // The path the directory was opened by.
    const QString& path() const { return m_path; }
    // An append-only descriptor for the file `name` in the directory, made with mode 0640, or -1.
    // Never through a link, and only a regular file of this user's own with no other name.
    int openFile(const QString& name) const;
    // Removes the regular files of the directory that `select` chooses by name and last change.
    void removeFiles(const std::function<bool(const QString& name, const QDateTime& modifiedUtc)>& select) const;

private:
    LogDirectory(int descriptor, QString path);

    int m_descriptor = -1;
    QString m_path;
};
