#include "ipc/SocketDirectoryCheck.h"

#include <QFile>

#include <sys/stat.h>

SocketDirectoryCheck::Verdict SocketDirectoryCheck::check(const QString& directory, uid_t daemonUid)
{
    struct stat status { };
    // lstat: a link could be swapped for one to anywhere at any time.
    if (::lstat(QFile::encodeName(directory).constData(), &status) != 0) {
        return Verdict::Missing;
    }
    if (!S_ISDIR(status.st_mode)) {
        return Verdict::NotADirectory;
    }
    if (status.st_uid != 0 && status.st_uid != daemonUid) {
        return Verdict::ForeignOwner;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Verdict::WritableByOthers;
    }
    return Verdict::Trusted;
}

QString SocketDirectoryCheck::describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Trusted:
        return QStringLiteral("trusted");
    case Verdict::Missing:
        return QStringLiteral("it does not exist");
    case Verdict::NotADirectory:
        return QStringLiteral("it is not a directory");
    case Verdict::ForeignOwner:
        return QStringLiteral("it belongs to another user");
    case Verdict::WritableByOthers:
        return QStringLiteral("other users may write to it");
    }
    return QString();
}
