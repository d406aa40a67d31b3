#include "network/ExtraCaCertificates.h"

#include "core/LoggerManager.h"

#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QSslSocket>

#include <unistd.h>

namespace {

const QString logTag = QStringLiteral("NETWORK");

void log(const QString& message)
{
    if (auto* logger = LoggerManager::instance()) {
        logger->logMessage(logTag, message);
    }
}

} // namespace

int ExtraCaCertificates::addFromEnvironment()
{
    const QString path = qEnvironmentVariable(environmentVariable);
    if (path.isEmpty()) {
        return 0;
    }
    return addFromFile(path);
}

int ExtraCaCertificates::addFromFile(const QString& path)
{
    QString error;
    const auto certificates = readPemFile(path, &error);
    if (!certificates) {
        log(QStringLiteral("Extra CA certificates from '%1' are not used: %2").arg(path, error));
        return 0;
    }
    addToDefaultConfiguration(*certificates);
    log(QStringLiteral("Trusting %1 extra CA certificate(s) from '%2'")
            .arg(QString::number(certificates->size()), path));
    return static_cast<int>(certificates->size());
}

std::optional<QList<QSslCertificate>> ExtraCaCertificates::readPemFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    };

    const QFileInfo info(path);
    if (!info.isFile()) {
        return fail(QStringLiteral("not a file"));
    }
    if (info.permissions() & (QFile::WriteGroup | QFile::WriteOther)) {
        return fail(QStringLiteral("the file is writable by other users"));
    }
    const uint owner = info.ownerId();
    if (owner != static_cast<uint>(::getuid()) && owner != 0) {
        return fail(QStringLiteral("the file belongs to another user"));
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    // A CA bundle is small; a huge file is a mistake, not a bundle.
    constexpr qint64 maxSize = 4 * 1024 * 1024;
    if (file.size() > maxSize) {
        return fail(QStringLiteral("the file is too large"));
    }
    QList<QSslCertificate> certificates;
    for (const QSslCertificate& certificate : QSslCertificate::fromData(file.readAll(), QSsl::Pem)) {
        if (!certificate.isNull() && !certificate.isBlacklisted()) {
            certificates.append(certificate);
        }
    }
    if (certificates.isEmpty()) {
        return fail(QStringLiteral("no certificate in the file"));
    }
    return certificates;
}

void ExtraCaCertificates::addToDefaultConfiguration(const QList<QSslCertificate>& certificates)
{
    QList<QSslCertificate> added;
    const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QSslCertificate& certificate : certificates) {
        if (!trusted.contains(certificate) && !added.contains(certificate)) {
            added.append(certificate);
        }
    }
    if (added.isEmpty()) {
        return;
    }
    // Qt looks the system's CAs up on demand, one file per issuer a peer names, for as long as no
    // configuration's CA list is set; QSslConfiguration::setCaCertificates() and addCaCertificates()
    // switch that off, and keeping the system's CAs would then mean parsing all of them (about 150,
    // listed twice on Debian) into every TLS context. Adding to the default list keeps the lookup.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSslSocket::addDefaultCaCertificates(added);
    QT_WARNING_POP
}
