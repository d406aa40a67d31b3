/*
 * Launches tools/standin and treats the environment file it writes as the sign that it listens,
 * taking the client URLs and CA path from that file. start must succeed before anything else: the
 * network manager it creates last is what request checks for, and stop drops it before signalling
 * the process. The control helpers all build /_control/<action> on origin() and go through
 * request, one blocking exchange run in a local event loop with a timeout.
 */
#include "StandinProcess.h"

#include "TestPaths.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

namespace {

// start uses this one limit twice, for launching the program and for waiting for its environment
// file.
constexpr int startTimeoutMs = 20000;
constexpr int stopTimeoutMs = 10000;
constexpr int controlTimeoutMs = 15000;

// Keys and values are percent-encoded before addQueryItem, so '&', '=' or '+' inside them cannot
// split or change a pair; items come out in QMap key order, e.g. {b: "x y", a: "1"} gives
// a=1&b=x%20y.
QString encodeForm(const QMap<QString, QString>& params)
{
    QUrlQuery query;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(it.key())),
            QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
    }
    return query.query(QUrl::FullyEncoded);
}

// Waits, with the event loop running, until `path` exists (the stand-in renames the whole file into
// place); false when `process` ended or the time ran out first.
bool waitForFile(const QString& path, const QProcess& process, int timeoutMs)
{
    // The watcher exists before the existence check, so a file that appears between the check and
    // exec still raises directoryChanged instead of being missed.
    QFileSystemWatcher watcher({ QFileInfo(path).absolutePath() });
    if (QFileInfo::exists(path)) {
        return true;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Only the file's appearance ends the wait; any other change in the directory leaves the loop
    // running.
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&loop, &path] {
        if (QFileInfo::exists(path)) {
            loop.quit();
        }
    });
    // Connected before the state check, so a process that ends after it still quits the loop; one
    // already ended returns false at once.
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    if (process.state() == QProcess::NotRunning) {
        return false;
    }
    deadline.start(timeoutMs);
    loop.exec();
    return QFileInfo::exists(path);
}

// NAME=VALUE lines.
QMap<QString, QString> readVariables(const QString& path)
{
    // Splits at the first '=', so a value may itself hold '='; lines with no '=' or starting with
    // one are skipped, and a repeated name keeps its last value. An unreadable file gives an empty
    // map, which start reports as a missing variable.
    QMap<QString, QString> variables;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return variables;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int separator = line.indexOf('=');
        if (separator > 0) {
            variables.insert(QString::fromUtf8(line.left(separator)), QString::fromUtf8(line.mid(separator + 1)));
        }
    }
    return variables;
}

} // namespace

const QString StandinProcess::demoEmail = QStringLiteral("demo@lumenharbor.test");
const QString StandinProcess::demoPassword = QStringLiteral("lumenharbor-demo");

StandinProcess::StandinProcess()
    : StandinProcess(Options())
{
}

StandinProcess::StandinProcess(Options options)
    : m_options(std::move(options))
{
    // The stand-in's request log helps when a test fails; it goes to the test's own stderr.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The demo account keeps its default password whatever the developer's shell says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LUMENHARBOR_STANDIN_DEMO_PASSWORD"));
    m_process.setProcessEnvironment(environment);
}

StandinProcess::~StandinProcess()
{
    stop();
}

bool StandinProcess::start(QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error) {
            *error = reason;
        }
        stop();
        return false;
    };

    // With no state directory given, it goes inside a temporary directory this object owns, so it
    // is removed with the object.
    if (m_options.stateDir.isEmpty()) {
        m_temporaryDir = std::make_unique<QTemporaryDir>();
        if (!m_temporaryDir->isValid()) {
            return fail(QStringLiteral("cannot create a temporary state directory"));
        }
        m_stateDir = m_temporaryDir->filePath(QStringLiteral("standin"));
    } else {
        m_stateDir = m_options.stateDir;
    }

    if (!m_environmentDir.isValid()) {
        return fail(QStringLiteral("cannot create a temporary directory for the environment file"));
    }
    const QString environmentFile = m_environmentDir.filePath(QStringLiteral("standin.env"));
    // Port 0: the real URLs are known only from the environment file.
    QStringList arguments { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-dir"), m_stateDir,
        QStringLiteral("--env-file"), environmentFile };
    if (m_options.testControl) {
        arguments << QStringLiteral("--test-control");
    }
    arguments << m_options.extraArguments;
    if (!m_process.startProgram(
            QDir(TestPaths::sourceDir()).filePath(QStringLiteral("tools/standin")), arguments, startTimeoutMs)) {
        return fail(QStringLiteral("cannot start tools/standin: %1").arg(m_process.errorString()));
    }
    if (!waitForFile(environmentFile, m_process, startTimeoutMs)) {
        return fail(QStringLiteral("the stand-in wrote no environment file"));
    }
    const QMap<QString, QString> variables = readVariables(environmentFile);
    m_accountApi = QUrl(variables.value(QStringLiteral("LUMENHARBOR_ACCOUNT_API")));
    m_platformApi = QUrl(variables.value(QStringLiteral("LUMENHARBOR_PLATFORM_API")));
    m_website = QUrl(variables.value(QStringLiteral("LUMENHARBOR_WEBSITE")));
    m_caFile = variables.value(QStringLiteral("LUMENHARBOR_CA_CERTS"));
    if (!m_accountApi.isValid() || !m_platformApi.isValid() || !m_website.isValid() || m_caFile.isEmpty()) {
        return fail(QStringLiteral("the stand-in's environment file lacks a variable"));
    }

    // The file must hold at least one PEM certificate, since request trusts these alone.
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(caFile(), QSsl::Pem);
    if (ca.isEmpty()) {
        return fail(QStringLiteral("no CA certificate in %1").arg(caFile()));
    }
    // Control traffic trusts the stand-in's CA and nothing else, independent of what the code
    // under test does to the default TLS configuration.
    m_ca = ca;
    m_network = std::make_unique<QNetworkAccessManager>();
    return true;
}

int StandinProcess::stop()
{
    // Dropped first, so request returns an empty Reply once the process is being stopped.
    m_network.reset();
    return m_process.stop(SIGTERM, stopTimeoutMs);
}

bool StandinProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QUrl StandinProcess::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_accountApi.host());
    url.setPort(m_accountApi.port());
    return url;
}

QString StandinProcess::caFile() const
{
    return m_caFile;
}

QMap<QString, QString> StandinProcess::clientVariables() const
{
    return { { QStringLiteral("LUMENHARBOR_ACCOUNT_API"), m_accountApi.toString() },
        { QStringLiteral("LUMENHARBOR_PLATFORM_API"), m_platformApi.toString() },
        { QStringLiteral("LUMENHARBOR_WEBSITE"), m_website.toString() },
        { QStringLiteral("LUMENHARBOR_CA_CERTS"), caFile() } };
}

QProcessEnvironment StandinProcess::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto variables = clientVariables();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        environment.insert(it.key(), it.value());
    }
    return environment;
}

// Sets each name and value as UTF-8 in this process; it must run before anything that reads them
// when it is constructed.
void StandinProcess::exportClientVariables() const
{
    const auto variables = clientVariables();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
    }
}

// The Reply keeps status 0 and an empty body when start has not succeeded or no reply finishes
// within the control timeout.
StandinProcess::Reply StandinProcess::request(
    const QByteArray& method, const QUrl& url, const QMap<QString, QString>& params)
{
    Reply result;
    if (!m_network) {
        return result;
    }
    QUrl target(url);
    QByteArray body;
    // GET carries the parameters in the URL query; every other method sends them as the form body,
    // empty when there are none.
    if (method == "GET") {
        if (!params.isEmpty()) {
            target.setQuery(encodeForm(params), QUrl::StrictMode);
        }
    } else {
        body = encodeForm(params).toUtf8();
    }
    QNetworkRequest request(target);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(m_ca);
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));

    // The unique_ptr deletes the reply on return, whether it finished or was aborted.
    const std::unique_ptr<QNetworkReply> reply(m_network->sendCustomRequest(request, method, body));
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(controlTimeoutMs);
    // The loop runs only while the reply is still running; one already finished would otherwise
    // hold it until the timeout.
    if (reply->isRunning()) {
        loop.exec();
    }
    // isFinished separates a completed reply from a timeout; an unfinished one is aborted and the
    // status stays 0.
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
    } else {
        reply->abort();
    }
    return result;
}

// A non-200 status, a body that is not a JSON object or a failed exchange all give nullopt, which
// the public helpers turn into false or an empty list.
std::optional<QVariantMap> StandinProcess::control(
    const QByteArray& method, const QString& action, const QMap<QString, QString>& params)
{
    QUrl url = origin();
    url.setPath(QStringLiteral("/_control/") + action);
    const Reply reply = request(method, url, params);
    if (reply.status != 200) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.toVariant().toMap();
}

// 'path' is inserted after copying fields, so it replaces any 'path' given there.
bool StandinProcess::fault(const QString& path, const QMap<QString, QString>& fields)
{
    QMap<QString, QString> params = fields;
    params.insert(QStringLiteral("path"), path);
    return control("POST", QStringLiteral("fault"), params).has_value();
}

bool StandinProcess::reset(const QString& path)
{
    QMap<QString, QString> params;
    if (!path.isEmpty()) {
        params.insert(QStringLiteral("path"), path);
    }
    return control("POST", QStringLiteral("reset"), params).has_value();
}

bool StandinProcess::settings(const QMap<QString, QString>& fields)
{
    return control("POST", QStringLiteral("settings"), fields).has_value();
}

QVariantList StandinProcess::received(const QString& path)
{
    // A missing or non-list 'requests' entry gives an empty list, as a failed call does.
    const auto reply = control("GET", QStringLiteral("received"), { { QStringLiteral("path"), path } });
    return reply ? reply->value(QStringLiteral("requests")).toList() : QVariantList();
}

// Calls request directly rather than control, whose JSON parsing would lose the parameter order;
// limit=1 asks for one entry, and any non-200 status gives an empty array.
QByteArray StandinProcess::lastReceivedRaw(const QString& path)
{
    QUrl url = origin();
    url.setPath(QStringLiteral("/_control/received"));
    const Reply reply
        = request("GET", url, { { QStringLiteral("path"), path }, { QStringLiteral("limit"), QStringLiteral("1") } });
    return reply.status == 200 ? reply.body : QByteArray();
}
