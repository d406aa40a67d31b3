#pragma once

#include "ChildProcess.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// Runs tools/standin as a child process on 127.0.0.1 (port 0, a temporary state directory) and
// talks to its test-control API over HTTPS with only its CA trusted. Shared by every test that
// needs the web API for real; the process is stopped when the object goes away.
class StandinProcess {
public:
    struct Options {
        // Enables /_control (faults, the record of received requests).
        bool testControl = true;
        // Empty: a temporary directory that lives as long as this object.
        QString stateDir;
        QStringList extraArguments;
    };

    // The demo account that the stand-in creates at its first start.
    static const QString demoEmail;
    static const QString demoPassword;

    StandinProcess();
    explicit StandinProcess(Options options);
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Starts the process and reads the client's variables from the file it writes once it listens;
    // false (with the reason) on failure.
    bool start(QString* error = nullptr);
    // SIGTERM, then a kill if it does not end within a few seconds. Returns the exit code, or -1.
    int stop();
    bool isRunning() const;

    QUrl accountApi() const { return m_accountApi; }
    QUrl platformApi() const { return m_platformApi; }
    QUrl website() const { return m_website; }
    // "https://127.0.0.1:PORT", where the control API lives.
    QUrl origin() const;
    QString stateDir() const { return m_stateDir; }
    // The stand-in's CA certificate (PEM): what LUMENHARBOR_CA_CERTS should name.
    QString caFile() const;

    // LUMENHARBOR_ACCOUNT_API, _PLATFORM_API, _WEBSITE and _CA_CERTS for this stand-in.
    QMap<QString, QString> clientVariables() const;
    // The current process environment plus clientVariables(), for a client started as a process.
    QProcessEnvironment clientEnvironment() const;
    // Puts clientVariables() into this process's environment.
    void exportClientVariables() const;

    // Test control (needs Options::testControl). Paths are as served, e.g. "/account-api/login".
    bool fault(const QString& path, const QMap<QString, QString>& fields);
    bool reset(const QString& path = QString());
    bool settings(const QMap<QString, QString>& fields);
    // Received requests of one path, oldest first: maps with "method", "path", "params", "headers",
    // "time" (seconds since the epoch), "sequence".
    QVariantList received(const QString& path);
    // The raw JSON text of the newest received request of a path (keeps the parameter order, which
    // a parsed JSON object does not).
    QByteArray lastReceivedRaw(const QString& path);

    // One synchronous HTTPS exchange with the stand-in, trusting only its CA. The status is 0 when
    // nothing came back.
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    Reply request(const QByteArray& method, const QUrl& url, const QMap<QString, QString>& params = {});

private:
    std::optional<QVariantMap> control(
        const QByteArray& method, const QString& action, const QMap<QString, QString>& params);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_temporaryDir;
    // Where the stand-in writes its environment file.
    QTemporaryDir m_environmentDir;
    QString m_stateDir;
    ChildProcess m_process;
    QUrl m_accountApi;
    QUrl m_platformApi;
    QUrl m_website;
    QString m_caFile;
    QList<QSslCertificate> m_ca;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
