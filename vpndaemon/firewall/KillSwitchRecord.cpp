#include "firewall/KillSwitchRecord.h"

#include "system/IPAddress.h"
#include "system/PrivateDirectory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString KillSwitchRecord::fileName = QStringLiteral("killswitch.json");

namespace {

const QString enabledKey = QStringLiteral("enabled");
const QString apiAddressesKey = QStringLiteral("apiAddresses");
// Far more than any record holds; a bigger file is not ours.
constexpr qint64 MaximumSize = 64 * 1024;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

KillSwitchRecord::KillSwitchRecord(QString directory)
    : m_directory(std::move(directory))
{
}

QString KillSwitchRecord::path() const
{
    return QDir(m_directory).filePath(fileName);
}

std::optional<QStringList> KillSwitchRecord::load(QString* problem) const
{
    const QByteArray encoded = QFile::encodeName(path());
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        *problem = QStringLiteral("%1 cannot be read: %2").arg(path(), systemError());
        return QStringList();
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        *problem = QStringLiteral("%1 cannot be read").arg(path());
        return QStringList();
    }
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 077) != 0 || status.st_size > MaximumSize) {
        *problem = QStringLiteral("%1 is not a private file of the daemon's own").arg(path());
        return QStringList();
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(MaximumSize), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *problem = QStringLiteral("%1 is damaged").arg(path());
        return QStringList();
    }
    const QJsonObject object = document.object();
    if (object.value(enabledKey) == QJsonValue(false)) {
        return std::nullopt;
    }
    QStringList addresses;
    for (const QJsonValue& value : object.value(apiAddressesKey).toArray()) {
        // Written by this daemon, read back as addresses only: nothing else reaches the rules.
        const std::optional<IPAddress> address = IPAddress::parse(value.toString());
        if (address && !addresses.contains(address->text())) {
            addresses << address->text();
        }
    }
    return addresses;
}

bool KillSwitchRecord::save(const QStringList& apiAddresses, QString* problem) const
{
    if (!PrivateDirectory::prepare(m_directory, problem)) {
        return false;
    }
    const QByteArray content = QJsonDocument(
        QJsonObject { { enabledKey, true }, { apiAddressesKey, QJsonArray::fromStringList(apiAddresses) } })
                                   .toJson(QJsonDocument::Compact);
    const QString temporary = path() + QStringLiteral(".new");
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    ::unlink(encodedTemporary.constData());
    const int descriptor
        = ::open(encodedTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        *problem = QStringLiteral("%1 cannot be written: %2").arg(temporary, systemError());
        return false;
    }
    const bool written = ::write(descriptor, content.constData(), static_cast<size_t>(content.size()))
            == static_cast<ssize_t>(content.size())
        && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!written || std::rename(encodedTemporary.constData(), QFile::encodeName(path()).constData()) != 0) {
        *problem = QStringLiteral("%1 cannot be written: %2").arg(path(), systemError());
        ::unlink(encodedTemporary.constData());
        return false;
    }
    return true;
}

bool KillSwitchRecord::clear(QString* problem) const
{
    if (::unlink(QFile::encodeName(path()).constData()) != 0 && errno != ENOENT) {
        *problem = QStringLiteral("%1 cannot be removed: %2").arg(path(), systemError());
        return false;
    }
    return true;
}
