#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

// Extra trust anchors for development and tests: the PEM file named by LUMENHARBOR_CA_CERTS (for
// example the stand-in service's CA) is added to the default TLS configuration before the first
// request. It only ever adds trust; the platform's certificates stay trusted and verification stays on.
class ExtraCaCertificates {
public:
    static constexpr const char* environmentVariable = "LUMENHARBOR_CA_CERTS";

    // Reads the file named by the environment variable, if set, and adds its certificates.
    // Returns how many certificates were added.
    static int addFromEnvironment();
    // Adds the certificates of one PEM file; 0 when the file is unusable (reason logged).
    static int addFromFile(const QString& path);
    // The certificates of a PEM file, or nothing when the file cannot be read, is writable by other
    // users (anyone who can change it could make the client trust their server) or holds none.
    static std::optional<QList<QSslCertificate>> readPemFile(const QString& path, QString* error = nullptr);
    // Makes the default configuration trust these as well as the system's CAs.
    static void addToDefaultConfiguration(const QList<QSslCertificate>& certificates);
};
