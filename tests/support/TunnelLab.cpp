/*
 * Builds two network namespaces joined by a veth pair, one running an OpenVPN server through
 * tools/demo-openvpn-server.sh and one for the client under test, with an optional routed
 * namespace behind the client. setUp clears labs of dead processes, writes the client namespace's
 * resolver and hosts files under /etc/netns, creates namespaces, addresses and links with ip, then
 * starts the server. tearDown, also run by the destructor, stops the server and deletes only what
 * the flags record as made. Programs run inside a namespace through `ip netns exec`, either to
 * completion or as a kept ChildProcess.
 */
#include "TunnelLab.h"

#include "TestPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <grp.h>
#include <unistd.h>

const QString TunnelLab::serverAddress = QStringLiteral("10.199.0.1");
const QString TunnelLab::otherServerAddress = QStringLiteral("10.199.0.9");
const QString TunnelLab::clientAddress = QStringLiteral("10.199.0.2");
const QString TunnelLab::lanResolverAddress = QStringLiteral("10.199.0.254");
const QString TunnelLab::apiAddress = QStringLiteral("10.199.0.7");
const QString TunnelLab::gatewayAddress = QStringLiteral("10.199.0.253");
const QString TunnelLab::serverAddress6 = QStringLiteral("fd00:199::1");
const QString TunnelLab::otherServerAddress6 = QStringLiteral("fd00:199::9");
const QString TunnelLab::clientAddress6 = QStringLiteral("fd00:199::2");
const QString TunnelLab::routedAddress = QStringLiteral("10.199.5.2");
const QString TunnelLab::serverTunnelAddress = QStringLiteral("10.199.8.1");
const QString TunnelLab::pushedDNSServer = QStringLiteral("10.199.8.53");
const QString TunnelLab::pushedDomain = QStringLiteral("tunnel.test");
const QString TunnelLab::serverName = QStringLiteral("vpn.lab.test");
const QString TunnelLab::username = QStringLiteral("lab-user");
// Holds a space, quotes and a backslash; the server's check compares the SHA-256 of the second
// line of the file it is given with this exact value.
const QString TunnelLab::password = QStringLiteral("lab \"pass\\word\" 7Qx");
// Names lanResolverAddress, which setUp puts on the server's veth so it is reachable from the
// client.
const QByteArray TunnelLab::initialResolverText
    = "# the lab's resolver file before any tunnel\nnameserver " + lanResolverAddress.toUtf8() + "\n";

namespace {

const QString ip = QStringLiteral("/usr/sbin/ip");
const QString openvpn = QStringLiteral("/usr/sbin/openvpn");
const QString openssl = QStringLiteral("/usr/bin/openssl");
// The tunnel's subnet (serverTunnelAddress's).
const QString serverTunnelNetwork = QStringLiteral("10.199.8.0");

// -1 when the program does not start or is still running after timeoutMs, one limit for both;
// otherwise its exit result, with output filled from what was read.
int run(const QString& program, const QStringList& arguments, int timeoutMs = 10000, QByteArray* output = nullptr)
{
    // One that does not finish in time is stopped when `process` goes.
    ChildProcess process;
    if (!process.startProgram(program, arguments, timeoutMs) || !process.waitForFinished(timeoutMs)) {
        return -1;
    }
    if (output) {
        *output = process.output();
    }
    return process.exitResult();
}

// `ip` with each of `steps` in turn; false with `problem` set at the first that fails.
bool runIp(const QList<QStringList>& steps, QString* problem)
{
    // Stops at the first failing step; earlier steps stay applied, and tearDown's namespace
    // deletion removes them.
    for (const QStringList& arguments : steps) {
        QByteArray output;
        if (run(ip, arguments, 10000, &output) != 0) {
            *problem
                = QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(output));
            return false;
        }
    }
    return true;
}

// True only if the file opened, every byte was written and the permissions were set; a failure
// after opening leaves a truncated file.
bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
        && file.setPermissions(permissions);
}

// `ip netns exec` bind-mounts the files of /etc/netns/<name> over those in /etc inside the
// namespace.
QString resolverDirectory(const QString& name)
{
    return QStringLiteral("/etc/netns/") + name;
}

} // namespace

TunnelLab::TunnelLab()
{
    // Pid plus a per-process counter keeps names apart across labs and processes, e.g. pid 4242's
    // second lab gets id 4242x2 and namespaces lumenlab-s4242x2 and lumenlab-c4242x2;
    // removeLeftovers reads the pid back from that form.
    static int counter = 0;
    m_id = QStringLiteral("%1x%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_serverNamespace = QStringLiteral("lumenlab-s") + m_id;
    m_clientNamespace = QStringLiteral("lumenlab-c") + m_id;
    // Interface names are at most 15 characters.
    m_serverVeth = (QStringLiteral("lhs") + m_id).left(15);
    m_clientVeth = (QStringLiteral("lhc") + m_id).left(15);
}

TunnelLab::~TunnelLab()
{
    tearDown();
}

// Empty when the lab can run; otherwise the first unmet need, checked in order: root, the three
// programs, creating a namespace (by adding and deleting a probe) and /dev/net/tun.
QString TunnelLab::unavailableReason()
{
    if (::geteuid() != 0) {
        return QStringLiteral("network namespaces need root");
    }
    for (const QString& program : { ip, openvpn, openssl }) {
        if (!QFileInfo(program).isExecutable()) {
            return program + QStringLiteral(" is not installed");
        }
    }
    const QString probe = QStringLiteral("lumenlab-probe%1").arg(QCoreApplication::applicationPid());
    if (run(ip, { QStringLiteral("netns"), QStringLiteral("add"), probe }) != 0) {
        return QStringLiteral("network namespaces cannot be created here");
    }
    run(ip, { QStringLiteral("netns"), QStringLiteral("delete"), probe });
    if (!QFileInfo::exists(QStringLiteral("/dev/net/tun"))) {
        return QStringLiteral("/dev/net/tun is missing");
    }
    return {};
}

QString TunnelLab::clientResolverFile() const
{
    return resolverDirectory(m_clientNamespace) + QStringLiteral("/resolv.conf");
}

int TunnelLab::runIn(const QString& name, const QStringList& command, int timeoutMs, QByteArray* output)
{
    return run(ip, QStringList { QStringLiteral("netns"), QStringLiteral("exec"), name } + command, timeoutMs, output);
}

int TunnelLab::runInClient(const QStringList& command, int timeoutMs, QByteArray* output) const
{
    return runIn(m_clientNamespace, command, timeoutMs, output);
}

std::unique_ptr<ChildProcess> TunnelLab::startInClient(const QString& program, const QStringList& arguments) const
{
    return startIn(m_clientNamespace, program, arguments);
}

std::unique_ptr<ChildProcess> TunnelLab::startIn(
    const QString& name, const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<ChildProcess>();
    // The process is returned even if it did not start; the caller checks its state.
    startIn(*process, name, program, arguments);
    return process;
}

void TunnelLab::startInClient(ChildProcess& process, const QString& program, const QStringList& arguments) const
{
    startIn(process, m_clientNamespace, program, arguments);
}

void TunnelLab::startIn(
    ChildProcess& process, const QString& name, const QString& program, const QStringList& arguments)
{
    // `ip netns exec` puts itself in the namespace and then becomes the program: the process is the
    // program itself, with every descriptor it was given.
    process.startProgram(
        ip, QStringList { QStringLiteral("netns"), QStringLiteral("exec"), name, program } + arguments);
}

// SIGSTOP makes the server stop answering while its sockets stay open; tearDown sends SIGCONT
// before its SIGTERM.
void TunnelLab::pauseServer()
{
    // The server's script becomes `ip netns exec`, which becomes openvpn: the process is openvpn itself.
    ::kill(static_cast<pid_t>(m_server.processId()), SIGSTOP);
}

void TunnelLab::resumeServer()
{
    ::kill(static_cast<pid_t>(m_server.processId()), SIGCONT);
}

// Needs setUp first, since it changes the client and server namespaces; the routed namespace
// reaches the server with the client namespace as its router, which is why forwarding is turned on
// there.
bool TunnelLab::addRoutedNamespace(QString* problem)
{
    m_routedNamespace = QStringLiteral("lumenlab-r") + m_id;
    const QString routerVeth = (QStringLiteral("lhg") + m_id).left(15);
    const QString routedVeth = (QStringLiteral("lhr") + m_id).left(15);
    QByteArray output;
    if (run(ip, { QStringLiteral("netns"), QStringLiteral("add"), m_routedNamespace }, 10000, &output) != 0) {
        *problem = QStringLiteral("ip netns add: %1").arg(QString::fromLocal8Bit(output));
        return false;
    }
    // Set as soon as the namespace exists, so tearDown deletes it even if a later step fails.
    m_routedNamespaceMade = true;
    const QString c = m_clientNamespace;
    const QString r = m_routedNamespace;
    // The client-side end of the new link, which the routed namespace uses as its default gateway.
    const QString router = QStringLiteral("10.199.5.1");
    const QList<QStringList> steps {
        { QStringLiteral("-n"), c, QStringLiteral("link"), QStringLiteral("add"), routerVeth, QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), routedVeth, QStringLiteral("netns"),
            r },
        { QStringLiteral("-n"), c, QStringLiteral("addr"), QStringLiteral("add"), router + QStringLiteral("/24"),
            QStringLiteral("dev"), routerVeth },
        { QStringLiteral("-n"), r, QStringLiteral("addr"), QStringLiteral("add"), routedAddress + QStringLiteral("/24"),
            QStringLiteral("dev"), routedVeth },
        { QStringLiteral("-n"), c, QStringLiteral("link"), QStringLiteral("set"), routerVeth, QStringLiteral("up") },
        { QStringLiteral("-n"), r, QStringLiteral("link"), QStringLiteral("set"), routedVeth, QStringLiteral("up") },
        { QStringLiteral("-n"), r, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
            QStringLiteral("up") },
        { QStringLiteral("-n"), r, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
            QStringLiteral("via"), router },
        // The server side answers the routed namespace through the client's.
        { QStringLiteral("-n"), m_serverNamespace, QStringLiteral("route"), QStringLiteral("add"),
            QStringLiteral("10.199.5.0/24"), QStringLiteral("via"), clientAddress },
    };
    if (!runIp(steps, problem)) {
        return false;
    }
    // Forwarding is a setting of each namespace; the machine's own stays as it is.
    if (runInClient({ QStringLiteral("sysctl"), QStringLiteral("-q"), QStringLiteral("-w"),
            QStringLiteral("net.ipv4.ip_forward=1") })
        != 0) {
        *problem = QStringLiteral("cannot turn forwarding on in the client namespace");
        return false;
    }
    return true;
}

// Group 1 is the whole name and group 2 the pid, e.g. 'lumenlab-c4242x3 (id: 0)' gives
// lumenlab-c4242x3 and 4242; the namespace and its /etc/netns directory go only when /proc/4242 is
// absent.
void TunnelLab::removeLeftovers()
{
    // A lab whose test process was killed (a time limit, a crash) ran no destructor. Its names carry
    // the pid of that process: only labs of processes that are gone are removed, never another
    // running test's.
    static const QRegularExpression labName(QStringLiteral("^(lumenlab-[scr]([0-9]+)x[0-9]+)\\b"));
    QByteArray output;
    // When the list cannot be read, nothing is removed.
    if (run(ip, { QStringLiteral("netns"), QStringLiteral("list") }, 10000, &output) != 0) {
        return;
    }
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = labName.match(line);
        if (match.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + match.captured(2))) {
            run(ip, { QStringLiteral("netns"), QStringLiteral("delete"), match.captured(1) });
            QDir(resolverDirectory(match.captured(1))).removeRecursively();
        }
    }
}

// On failure problem is set, and whatever was made so far is left for tearDown to remove.
bool TunnelLab::setUp(QString* problem)
{
    if (!m_directory.isValid()) {
        *problem = QStringLiteral("no temporary directory");
        return false;
    }
    removeLeftovers();
    QFile::setPermissions(m_directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The resolver file must exist before `ip netns exec` runs, which binds it over /etc/resolv.conf.
    if (!QDir().mkpath(resolverDirectory(m_clientNamespace))
        || !writeFile(clientResolverFile(), initialResolverText,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup)) {
        *problem = QStringLiteral("cannot write %1").arg(clientResolverFile());
        return false;
    }
    // Names resolve from the hosts file, with no DNS, so they resolve under the kill switch as well.
    const QByteArray hosts = "127.0.0.1 localhost\n" + serverAddress.toUtf8() + ' ' + serverName.toUtf8() + '\n';
    if (!writeFile(resolverDirectory(m_clientNamespace) + QStringLiteral("/hosts"), hosts,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup)) {
        *problem = QStringLiteral("cannot write the client namespace's hosts file");
        return false;
    }

    const auto step = [problem](const QStringList& arguments) {
        QByteArray output;
        if (run(ip, arguments, 10000, &output) != 0) {
            *problem
                = QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(output));
            return false;
        }
        return true;
    };
    // Each flag comes from its own step, so tearDown deletes only namespaces that were really
    // added.
    m_serverNamespaceMade = step({ QStringLiteral("netns"), QStringLiteral("add"), m_serverNamespace });
    if (!m_serverNamespaceMade) {
        return false;
    }
    m_clientNamespaceMade = step({ QStringLiteral("netns"), QStringLiteral("add"), m_clientNamespace });
    if (!m_clientNamespaceMade) {
        return false;
    }
    // The pair is made inside the server namespace, so no interface ever appears on the host.
    const QString s = m_serverNamespace;
    const QString c = m_clientNamespace;
    const QList<QStringList> steps {
        { QStringLiteral("-n"), s, QStringLiteral("link"), QStringLiteral("add"), m_serverVeth, QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), m_clientVeth,
            QStringLiteral("netns"), c },
        { QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"), serverAddress + QStringLiteral("/24"),
            QStringLiteral("dev"), m_serverVeth },
        { QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"),
            otherServerAddress + QStringLiteral("/24"), QStringLiteral("dev"), m_serverVeth },
        { QStringLiteral("-n"), c, QStringLiteral("addr"), QStringLiteral("add"), clientAddress + QStringLiteral("/24"),
            QStringLiteral("dev"), m_clientVeth },
        { QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"),
            lanResolverAddress + QStringLiteral("/24"), QStringLiteral("dev"), m_serverVeth },
        { QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"), apiAddress + QStringLiteral("/24"),
            QStringLiteral("dev"), m_serverVeth },
        // No duplicate address detection: the addresses are usable at once.
        { QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"),
            serverAddress6 + QStringLiteral("/64"), QStringLiteral("dev"), m_serverVeth, QStringLiteral("nodad") },
        { QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"),
            otherServerAddress6 + QStringLiteral("/64"), QStringLiteral("dev"), m_serverVeth, QStringLiteral("nodad") },
        { QStringLiteral("-n"), c, QStringLiteral("addr"), QStringLiteral("add"),
            clientAddress6 + QStringLiteral("/64"), QStringLiteral("dev"), m_clientVeth, QStringLiteral("nodad") },
        { QStringLiteral("-n"), s, QStringLiteral("link"), QStringLiteral("set"), m_serverVeth, QStringLiteral("up") },
        { QStringLiteral("-n"), c, QStringLiteral("link"), QStringLiteral("set"), m_clientVeth, QStringLiteral("up") },
        { QStringLiteral("-n"), s, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
            QStringLiteral("up") },
        { QStringLiteral("-n"), c, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
            QStringLiteral("up") },
    };
    // The server starts only once every ip step has succeeded.
    return runIp(steps, problem) && startServer(problem);
}

// The client's /24 becomes a /32, so nothing on the link is directly reachable any more and all
// traffic must follow the gateway routes added next.
bool TunnelLab::useGateway(QString* problem)
{
    const QString c = m_clientNamespace;
    const QList<QStringList> steps {
        { QStringLiteral("-n"), m_serverNamespace, QStringLiteral("addr"), QStringLiteral("add"),
            gatewayAddress + QStringLiteral("/24"), QStringLiteral("dev"), m_serverVeth },
        { QStringLiteral("-n"), c, QStringLiteral("addr"), QStringLiteral("del"), clientAddress + QStringLiteral("/24"),
            QStringLiteral("dev"), m_clientVeth },
        { QStringLiteral("-n"), c, QStringLiteral("addr"), QStringLiteral("add"), clientAddress + QStringLiteral("/32"),
            QStringLiteral("dev"), m_clientVeth },
    };
    return runIp(steps, problem) && addGatewayRoutes(problem);
}

// 'replace' rather than 'add', so calling it again does not fail on routes that already exist; the
// link-scope host route makes the gateway reachable despite the /32 address, which the default
// route via it needs.
bool TunnelLab::addGatewayRoutes(QString* problem) const
{
    const QString c = m_clientNamespace;
    const QList<QStringList> steps {
        { QStringLiteral("-n"), c, QStringLiteral("route"), QStringLiteral("replace"), gatewayAddress,
            QStringLiteral("dev"), m_clientVeth, QStringLiteral("scope"), QStringLiteral("link") },
        { QStringLiteral("-n"), c, QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("default"),
            QStringLiteral("via"), gatewayAddress, QStringLiteral("dev"), m_clientVeth },
    };
    return runIp(steps, problem);
}

// The script passes only when the first line equals username and the SHA-256 hex of the second
// line, newline removed, equals passwordHash.
bool TunnelLab::startServer(QString* problem)
{
    const QDir dir(m_directory.path());
    // The server checks the password by its hash, so the password itself is in no file. openvpn runs
    // the check as nobody:nogroup.
    const QByteArray passwordHash = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QByteArray verify = "#!/bin/sh\n"
                              "[ \"$(sed -n 1p \"$1\")\" = '"
        + username.toUtf8()
        + "' ] || exit 1\n"
          "[ \"$(sed -n 2p \"$1\" | tr -d '\\n' | sha256sum | cut -d' ' -f1)\" = '"
        + passwordHash + "' ]\n";
    const QString check = dir.filePath(QStringLiteral("verify.sh"));
    const group* nogroup = ::getgrnam("nogroup");
    // Owned by root with group nogroup and readable and executable by owner and group only, so the
    // check run as nobody:nogroup can execute it.
    if (!nogroup || !writeFile(check, verify, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup)
        || ::chown(QFile::encodeName(check).constData(), 0, nogroup->gr_gid) != 0) {
        *problem = QStringLiteral("cannot write the server's check for the group nogroup");
        return false;
    }
    // The demo server's own definition, with what the tests look for pushed.
    const QStringList pushes { QStringLiteral("push \"dns server 0 address %1:53\"").arg(pushedDNSServer),
        QStringLiteral("push \"dhcp-option DNS 10.199.8.99\""),
        QStringLiteral("push \"dhcp-option DOMAIN %1\"").arg(pushedDomain),
        QStringLiteral("push \"dhcp-option DOMAIN filtered.test\"") };
    // Positional arguments: directory, namespace, listen address, tunnel network, check script,
    // then the pushes and any lines in m_serverLines.
    m_server.startProgram(QDir(TestPaths::sourceDir()).filePath(QStringLiteral("tools/demo-openvpn-server.sh")),
        QStringList { dir.path(), m_serverNamespace, serverAddress, serverTunnelNetwork, check } + pushes
            + m_serverLines);
    // Waits up to 30 seconds for openvpn's ready line; on failure the problem carries all output
    // read so far.
    if (!m_server.waitForOutput("Initialization Sequence Completed", 30000)) {
        *problem
            = QStringLiteral("the OpenVPN server did not start: %1").arg(QString::fromLocal8Bit(m_server.output()));
        return false;
    }
    return true;
}

// Inlines ca.crt from the lab directory in a <ca> block, empty if it cannot be opened; remote is a
// name or address on UDP port 1194, e.g. serverName, which the client namespace's hosts file
// resolves.
QString TunnelLab::clientConfiguration(const QString& remote) const
{
    QFile ca(QDir(m_directory.path()).filePath(QStringLiteral("ca.crt")));
    ca.open(QIODevice::ReadOnly);
    return QStringLiteral("client\ndev tun\nproto udp\nremote %1 1194\nnobind\nremote-cert-tls server\n"
                          "auth-user-pass\npull-filter ignore \"dhcp-option DOMAIN filtered\"\nverb 3\n<ca>\n%2</ca>\n")
        .arg(remote, QString::fromUtf8(ca.readAll()));
}

void TunnelLab::tearDown()
{
    // Resumed first, since a stopped process would not act on the SIGTERM.
    if (m_server.state() != QProcess::NotRunning) {
        resumeServer();
        m_server.stop(SIGTERM, 5000);
    }
    // Deleting a namespace also deletes the veth pair in it.
    if (m_routedNamespaceMade) {
        run(ip, { QStringLiteral("netns"), QStringLiteral("delete"), m_routedNamespace });
    }
    if (m_clientNamespaceMade) {
        run(ip, { QStringLiteral("netns"), QStringLiteral("delete"), m_clientNamespace });
    }
    if (m_serverNamespaceMade) {
        run(ip, { QStringLiteral("netns"), QStringLiteral("delete"), m_serverNamespace });
    }
    // Runs whether or not setUp got this far; a missing directory makes removeRecursively a no-op.
    QDir(resolverDirectory(m_clientNamespace)).removeRecursively();
    // rmdir succeeds only on an empty directory, so another lab's files keep /etc/netns.
    QDir(QStringLiteral("/etc")).rmdir(QStringLiteral("netns"));
}
