// TLS verification stays on: the stand-in's throwaway CA is refused until it is added as an extra
// trust anchor, and adding it leaves the platform's CAs to Qt's lookup by issuer instead of loading
// them all.
#include "network/ExtraCaCertificates.h"
#include "network/NetworkManager.h"
#include "network/NetworkOperation.h"

#include "SignalWait.h"
#include "StandinProcess.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Result {
    bool succeeded = false;
    int status = -1;
    QString error;
    bool cancelled = false;
};

Result postOnce(NetworkManager& manager, const QUrl& url)
{
    std::unique_ptr<NetworkOperation> operation(manager.post(url, {}, {}));
    QSignalSpy succeed(operation.get(), &NetworkOperation::operationSucceed);
    QSignalSpy failed(operation.get(), &NetworkOperation::operationFailed);
    Result result;
    if (!SignalWait::any({ &succeed, &failed }, 15000)) {
        return result;
    }
    result.succeeded = !succeed.isEmpty();
    if (!failed.isEmpty()) {
        result.status = failed.at(0).at(0).toInt();
        result.error = failed.at(0).at(1).toString();
        result.cancelled = failed.at(0).at(2).toBool();
    }
    return result;
}

QString copyWithPermissions(const QString& source, const QString& target, QFile::Permissions permissions)
{
    QFile::copy(source, target);
    QFile::setPermissions(target, permissions);
    return target;
}

TEST(TlsTrustTest, UnknownCaIsRefusedUntilAddedAsExtraTrust)
{
    // Nothing from the caller's shell: the first NetworkManager reads the variable.
    qunsetenv(ExtraCaCertificates::environmentVariable);
    StandinProcess standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    NetworkManager manager;
    QUrl url = standin.accountApi();
    url.setPath(url.path() + QStringLiteral("/notifications"));

    const Result refused = postOnce(manager, url);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.cancelled);
    EXPECT_FALSE(refused.error.isEmpty());

    EXPECT_EQ(ExtraCaCertificates::addFromFile(standin.caFile()), 1);
    const QSslCertificate standinCa = QSslCertificate::fromPath(standin.caFile()).first();
    const QList<QSslCertificate> trustedList = QSslConfiguration::defaultConfiguration().caCertificates();
    EXPECT_EQ(trustedList.count(standinCa), 1);
    EXPECT_NE(QSslConfiguration::defaultConfiguration().peerVerifyMode(), QSslSocket::VerifyNone);
    // The system's CAs are left to Qt's lookup by issuer: none of them was read into the list.
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    for (const QSslCertificate& certificate : system) {
        EXPECT_FALSE(trustedList.contains(certificate)) << certificate.subjectDisplayName().toStdString();
    }
    // Adding the same file again adds nothing twice.
    EXPECT_EQ(ExtraCaCertificates::addFromFile(standin.caFile()), 1);
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), trustedList);

    // A manager made after the change, as in the client, where the trust is set up before the
    // first manager exists (an existing access manager keeps its connections' TLS context).
    NetworkManager later;
    const Result trusted = postOnce(later, url);
    EXPECT_TRUE(trusted.succeeded) << trusted.error.toStdString();
}

TEST(TlsTrustTest, UnusableCaFilesAreRefused)
{
    StandinProcess standin;
    ASSERT_TRUE(standin.start());
    QTemporaryDir directory;
    const QString pem = copyWithPermissions(standin.caFile(), directory.filePath(QStringLiteral("ok.pem")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(ExtraCaCertificates::readPemFile(pem).has_value());
    EXPECT_EQ(ExtraCaCertificates::readPemFile(pem)->size(), 1);

    QFile empty(directory.filePath(QStringLiteral("empty.pem")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile garbage(directory.filePath(QStringLiteral("garbage.pem")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    garbage.close();

    const QString refused[] = {
        directory.filePath(QStringLiteral("missing.pem")),
        directory.path(),
        empty.fileName(),
        garbage.fileName(),
        copyWithPermissions(standin.caFile(), directory.filePath(QStringLiteral("group.pem")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup),
        copyWithPermissions(standin.caFile(), directory.filePath(QStringLiteral("world.pem")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther),
    };
    const int before = static_cast<int>(QSslConfiguration::defaultConfiguration().caCertificates().size());
    for (const QString& path : refused) {
        QString reason;
        EXPECT_FALSE(ExtraCaCertificates::readPemFile(path, &reason).has_value()) << path.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << path.toStdString();
        EXPECT_EQ(ExtraCaCertificates::addFromFile(path), 0) << path.toStdString();
    }
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates().size(), before);
}

} // namespace
