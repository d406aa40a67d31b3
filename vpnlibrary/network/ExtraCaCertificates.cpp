#include "network/ExtraCaCertificates.h"

#include "core/LoggerManager.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSslConfiguration>

#include <unistd.h>

namespace {

const QString logTag = QStringLiteral("NETWORK");

// Each certificate once, in the order given.
QList<QSslCertificate> withoutDuplicates(const QList<QSslCertificate>& certificates)
{
    QList<QSslCertificate> unique;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate& certificate : certificates) {
        if (!seen.contains(certificate)) {
            seen.insert(certificate);
            unique.append(certificate);
        }
    }
    return unique;
}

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
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Qt loads the system CAs on demand only while the CA list was never set; setting it switches
    // that off, so the system CAs are put in explicitly to keep them trusted.
    QList<QSslCertificate> trusted = configuration.caCertificates();
    if (trusted.isEmpty()) {
        // Qt reads Debian's certificate directory and its bundle alike, which lists each CA twice;
        // every TLS context copies the whole list.
        trusted = withoutDuplicates(QSslConfiguration::systemCaCertificates());
    }
    for (const QSslCertificate& certificate : certificates) {
        if (!trusted.contains(certificate)) {
            trusted.append(certificate);
        }
    }
    configuration.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
