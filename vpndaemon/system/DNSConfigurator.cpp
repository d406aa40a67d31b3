/*
 * Puts a tunnel's resolvers in place by one of three means chosen at apply time: resolvectl for
 * systemd-resolved, a per-tunnel resolvconf record, or rewriting the resolver file in place. It
 * also undoes whichever of these was applied. apply always calls restore first, so at most one
 * mechanism is in effect; m_applied records which one, and the interface name, record name and
 * file contents are kept so that restore can reverse it. Each successful apply writes these fields
 * to the state file as JSON and restore deletes that file, so recover can undo what a killed
 * daemon left. The destructor restores too.
 */
#include "system/DNSConfigurator.h"

#include "service/DaemonLog.h"
#include "system/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString defaultResolverFile = QStringLiteral("/etc/resolv.conf");
const QString resolvedSocket = QStringLiteral("/run/systemd/resolve/io.systemd.Resolve");
const QString resolvectl = QStringLiteral("/usr/bin/resolvectl");
const QString resolvconf = QStringLiteral("/sbin/resolvconf");
// This bounds both the wait for the child to start and the wait for it to finish; a program still
// running after it is killed.
constexpr int ProgramTimeoutMs = 5000;

// Runs one of the daemon's fixed programs with an argument list (no shell); true on exit code 0.
bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    // The child gets an environment holding only a fixed PATH instead of the daemon's own.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    process.setProcessEnvironment(environment);
    // Output is discarded rather than piped, so a program that writes much cannot stall on a pipe
    // nobody reads.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(ProgramTimeoutMs)) {
        return false;
    }
    // Closing the write channel after the input lets a program that reads its input to end-of-file
    // finish; with empty input, it sees end-of-file at once.
    process.write(input);
    process.closeWriteChannel();
    // On timeout the child is killed and waited for before returning, so no process is left
    // running.
    if (!process.waitForFinished(ProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // A crash counts as failure even when the exit code reads 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns nullopt only when the file cannot be opened; an empty file gives an empty array, which
// callers compare like any other content.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Rewrites the file in place rather than replacing it: /etc/resolv.conf may be a bind mount (as in
// `ip netns exec`) or a symbolic link that others expect to stay.
bool writeInPlace(const QString& path, const QByteArray& content)
{
    // O_TRUNC without O_CREAT makes a missing file fail instead of being created, and an existing
    // file keeps its inode, owner and mode.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    qint64 written = 0;
    // Short writes are continued and EINTR is retried; a zero or negative result fails with the
    // file already truncated, possibly partly written.
    while (written < content.size()) {
        const ssize_t result
            = ::write(descriptor, content.constData() + written, static_cast<size_t>(content.size() - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            ::close(descriptor);
            return false;
        }
        written += result;
    }
    // The result of close counts too, because a write error can be reported only there.
    return ::close(descriptor) == 0;
}

} // namespace

DNSConfigurator::DNSConfigurator(QString resolverFile, QString stateFile)
    : m_resolverFile(std::move(resolverFile))
    , m_stateFile(std::move(stateFile))
{
}

QString DNSConfigurator::resolverPath() const
{
    // An empty m_resolverFile means the system file; choose also treats a non-empty one as forcing
    // the file mechanism.
    return m_resolverFile.isEmpty() ? defaultResolverFile : m_resolverFile;
}

void DNSConfigurator::saveState() const
{
    if (m_stateFile.isEmpty()) {
        return;
    }
    // This array is indexed by the enum's value, so its order must match Mechanism's: None,
    // Resolved, Resolvconf, File.
    static const char* const names[] = { "none", "resolved", "resolvconf", "file" };
    // Previous and written contents are stored as Base64 so that any bytes survive JSON; the path
    // is stored so recover rewrites only the same file.
    const QJsonObject state {
        { QStringLiteral("mechanism"), QString::fromLatin1(names[static_cast<int>(m_applied)]) },
        { QStringLiteral("interface"), m_interfaceName },
        { QStringLiteral("record"), m_record },
        { QStringLiteral("file"), resolverPath() },
        { QStringLiteral("previous"), QString::fromLatin1(m_previousContent.toBase64()) },
        { QStringLiteral("written"), QString::fromLatin1(m_writtenContent.toBase64()) },
    };
    QString problem;
    // A failed save only logs: the DNS change stays in effect, and only a restart after a crash
    // cannot undo it.
    if (!PrivateFile(m_stateFile).write(QJsonDocument(state).toJson(QJsonDocument::Compact), &problem)) {
        qCWarning(lcDNS).noquote()
            << QStringLiteral("DNS: %1; a daemon that is killed cannot undo the change").arg(problem);
    }
}

QString DNSConfigurator::recover()
{
    // Recovery runs only while this object has applied nothing, so recovered values never
    // overwrite the fields of a live apply.
    if (m_stateFile.isEmpty() || m_applied != Mechanism::None) {
        return {};
    }
    const PrivateFile file(m_stateFile);
    QString problem;
    const std::optional<QByteArray> text = file.read(&problem);
    if (!text) {
        // Not the daemon's own file: nothing in it is acted on.
        return problem.isEmpty() ? QString() : QStringLiteral("earlier state not used: %1").arg(problem);
    }
    // Missing or malformed fields read as empty strings; an unknown mechanism leaves m_applied at
    // None, so restore does nothing while the file is still removed below.
    const QJsonObject state = QJsonDocument::fromJson(*text).object();
    const QString mechanism = state.value(QStringLiteral("mechanism")).toString();
    m_interfaceName = state.value(QStringLiteral("interface")).toString();
    // An earlier version named the record after the interface alone.
    m_record = state.value(QStringLiteral("record")).toString(m_interfaceName + QStringLiteral(".openvpn"));
    m_previousContent = QByteArray::fromBase64(state.value(QStringLiteral("previous")).toString().toLatin1());
    m_writtenContent = QByteArray::fromBase64(state.value(QStringLiteral("written")).toString().toLatin1());
    if (mechanism == QLatin1String("resolved")) {
        m_applied = Mechanism::Resolved;
    } else if (mechanism == QLatin1String("resolvconf")) {
        m_applied = Mechanism::Resolvconf;
    } else if (mechanism == QLatin1String("file") && state.value(QStringLiteral("file")).toString() == resolverPath()) {
        m_applied = Mechanism::File;
    }
    // restore treats the recovered fields as if this object had applied them; for a file, it
    // writes back the saved content only if the file still holds exactly what was written.
    const QString done = restore();
    // The state file is removed whatever restore did, so a stale entry is acted on at most once.
    file.remove(&problem);
    return done.isEmpty() ? QString() : QStringLiteral("left by an earlier run: %1").arg(done);
}

DNSConfigurator::~DNSConfigurator()
{
    // The description restore returns is dropped here.
    restore();
}

DNSConfigurator::Mechanism DNSConfigurator::choose() const
{
    // A given file always wins, even on a system where systemd-resolved or resolvconf is present.
    if (!m_resolverFile.isEmpty()) {
        return Mechanism::File;
    }
    // systemd-resolved is chosen only when both its socket and resolvectl exist; resolvconf comes
    // next, and the file is the last resort.
    if (QFileInfo::exists(resolvedSocket) && QFileInfo(resolvectl).isExecutable()) {
        return Mechanism::Resolved;
    }
    if (QFileInfo(resolvconf).isExecutable()) {
        return Mechanism::Resolvconf;
    }
    return Mechanism::File;
}

QString DNSConfigurator::resolvconfRecord(const QString& interfaceName)
{
    // resolvconf orders records by the patterns of /etc/resolvconf/interface-order, where "tun*"
    // comes before every LAN interface; a name of the interface alone would only match the final "*".
    return QStringLiteral("tun.") + interfaceName;
}

QByteArray DNSConfigurator::resolverFileText(const QString& interfaceName, const DNSSettings& settings)
{
    QByteArray text = "# Written by lumenharbord for the VPN tunnel on " + interfaceName.toUtf8()
        + "; the previous content returns when the tunnel closes.\n";
    for (const QString& server : settings.standardPortAddresses()) {
        text += "nameserver " + server.toUtf8() + '\n';
    }
    if (!settings.domains.isEmpty()) {
        text += "search " + settings.domains.join(QLatin1Char(' ')).toUtf8() + '\n';
    }
    return text;
}

std::optional<QString> DNSConfigurator::apply(
    const QString& interfaceName, const DNSSettings& settings, QString* problem)
{
    // The same resolvers again (a tunnel set up anew): the file stays as it is, with no moment in
    // which the earlier resolvers are back.
    if (m_applied == Mechanism::File && m_interfaceName == interfaceName
        && resolverFileText(interfaceName, settings) == m_writtenContent
        && readFile(resolverPath()) == std::optional<QByteArray>(m_writtenContent)) {
        // Both the expected text and the file's current content must match; if the file was edited
        // meanwhile, the normal path below runs instead.
        return QStringLiteral("%1 unchanged").arg(resolverPath());
    }
    // Whatever was applied goes first, so moving to another interface or mechanism leaves nothing
    // behind. This also sets m_applied to None, which every failure return below keeps.
    restore();
    const auto fail = [problem](const QString& text) -> std::optional<QString> {
        if (problem) {
            *problem = text;
        }
        return std::nullopt;
    };
    // This checks all resolvers; the port-53 check that follows applies only to resolvconf and the
    // file.
    if (settings.servers.isEmpty()) {
        return fail(QStringLiteral("the server pushed no resolver"));
    }
    m_interfaceName = interfaceName;
    // The record name is set for every mechanism, because saveState writes it.
    m_record = resolvconfRecord(interfaceName);
    QStringList servers;
    for (const DNSServer& server : settings.servers) {
        servers << server.resolvedForm();
    }
    const QString summary
        = QStringLiteral("resolvers %1, search domains %2")
              .arg(servers.join(QLatin1Char(' ')),
                  settings.domains.isEmpty() ? QStringLiteral("none") : settings.domains.join(QLatin1Char(' ')));

    const Mechanism mechanism = choose();
    switch (mechanism) {
    case Mechanism::Resolved: {
        // "~." routes every name to the tunnel's resolvers, so queries do not leak to other links.
        QStringList domains { QStringLiteral("~.") };
        domains << settings.domains;
        // The three calls run in order and stop at the first failure; revert then clears whatever
        // the earlier calls had set on the link.
        if (!run(resolvectl, QStringList { QStringLiteral("dns"), interfaceName } + servers)
            || !run(resolvectl, QStringList { QStringLiteral("domain"), interfaceName } + domains)
            || !run(resolvectl, { QStringLiteral("default-route"), interfaceName, QStringLiteral("true") })) {
            run(resolvectl, { QStringLiteral("revert"), interfaceName });
            return fail(QStringLiteral("systemd-resolved did not take the resolvers for %1").arg(interfaceName));
        }
        m_applied = Mechanism::Resolved;
        saveState();
        return QStringLiteral("systemd-resolved on %1: %2").arg(interfaceName, summary);
    }
    case Mechanism::Resolvconf:
    case Mechanism::File:
    case Mechanism::None:
        break;
    }
    // A resolver file names addresses only: queries would go to port 53, where nobody may answer.
    if (settings.standardPortAddresses().isEmpty()) {
        return fail(QStringLiteral("the resolvers answer on ports other than 53, which %1 cannot name")
                        .arg(mechanism == Mechanism::Resolvconf ? QStringLiteral("resolvconf") : resolverPath()));
    }
    if (mechanism == Mechanism::Resolvconf) {
        // The file text goes to the program on standard input, under the tunnel's record name.
        if (!run(resolvconf, { QStringLiteral("-a"), m_record }, resolverFileText(interfaceName, settings))) {
            return fail(QStringLiteral("resolvconf did not take the resolvers for %1").arg(interfaceName));
        }
        m_applied = Mechanism::Resolvconf;
        saveState();
        return QStringLiteral("resolvconf record %1: %2").arg(m_record, summary);
    }

    const QString path = resolverPath();
    // The current content is read before any write so it can be put back; an unreadable file fails
    // with nothing changed.
    const std::optional<QByteArray> previous = readFile(path);
    if (!previous) {
        return fail(QStringLiteral("%1 cannot be read").arg(path));
    }
    const QByteArray text = resolverFileText(interfaceName, settings);
    if (!writeInPlace(path, text)) {
        // The failed write may already have truncated the file, so the earlier content is written
        // back.
        writeInPlace(path, *previous);
        return fail(QStringLiteral("%1 cannot be written").arg(path));
    }
    // These fields are set only after the write succeeded, so a failure leaves nothing for restore
    // to undo.
    m_previousContent = *previous;
    m_writtenContent = text;
    m_applied = Mechanism::File;
    saveState();
    return QStringLiteral("%1: %2").arg(path, summary);
}

QString DNSConfigurator::restore()
{
    const Mechanism applied = m_applied;
    // m_applied is cleared before anything else, so a second call, such as the destructor after an
    // explicit restore, returns empty.
    m_applied = Mechanism::None;
    if (applied != Mechanism::None && !m_stateFile.isEmpty()) {
        QString problem;
        PrivateFile(m_stateFile).remove(&problem);
    }
    switch (applied) {
    case Mechanism::None:
        return {};
    case Mechanism::Resolved:
        run(resolvectl, { QStringLiteral("revert"), m_interfaceName });
        return QStringLiteral("systemd-resolved settings of %1 reverted").arg(m_interfaceName);
    case Mechanism::Resolvconf:
        run(resolvconf, { QStringLiteral("-d"), m_record });
        return QStringLiteral("resolvconf record %1 removed").arg(m_record);
    case Mechanism::File:
        break;
    }
    const QString path = resolverPath();
    // Someone else (a DHCP client, the user) rewrote the file meanwhile: theirs is newer than ours.
    if (readFile(path) != std::optional<QByteArray>(m_writtenContent)) {
        return QStringLiteral("%1 changed by someone else meanwhile; left as it is").arg(path);
    }
    if (!writeInPlace(path, m_previousContent)) {
        return QStringLiteral("%1 cannot be restored").arg(path);
    }
    return QStringLiteral("%1 restored").arg(path);
}
