#include "openvpn/OpenVPNManagement.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cstring>

namespace {

// The longest line openvpn sends is a log line; anything far beyond is not openvpn talking.
constexpr int MaximumLineLength = 64 * 1024;
// More than any tunnel's environment holds: openvpn does not get to fill the daemon's memory.
constexpr int MaximumEnvironmentSize = 1024;

bool isControl(const QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u < 0xa0);
}

void wipe(QByteArray& buffer)
{
    if (!buffer.isEmpty()) {
        std::memset(buffer.data(), 0, static_cast<size_t>(buffer.size()));
    }
    buffer.clear();
}

} // namespace

OpenVPNManagement::OpenVPNManagement(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    qRegisterMetaType<OpenVPNManagement::State>();
    qRegisterMetaType<QList<QPair<QString, QString>>>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &OpenVPNManagement::acceptSession);
}

OpenVPNManagement::~OpenVPNManagement()
{
    wipe(m_buffer);
}

bool OpenVPNManagement::listen(const QString& path)
{
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

bool OpenVPNManagement::isConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

QByteArray OpenVPNManagement::quoted(const QString& value)
{
    QByteArray result("\"");
    for (const char c : value.toUtf8()) {
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    result += '"';
    return result;
}

bool OpenVPNManagement::isSendableCredential(const QString& value)
{
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (isControl(c)) {
            return false;
        }
        // A lone surrogate has no UTF-8 form.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return false;
        }
    }
    return value.toUtf8().size() <= maximumParameterBytes
        && QByteArray("password \"Auth\" ").size() + quoted(value).size() <= maximumCommandBytes;
}

void OpenVPNManagement::sendCredentials(const QString& username, const QString& password)
{
    QByteArray command = "username \"Auth\" " + quoted(username) + "\npassword \"Auth\" " + quoted(password) + '\n';
    write(command);
    wipe(command);
}

bool OpenVPNManagement::requestExit()
{
    if (!isConnected()) {
        return false;
    }
    write("signal SIGTERM\n");
    return true;
}

void OpenVPNManagement::releaseHold()
{
    write("hold release\n");
}

bool OpenVPNManagement::requestRestart()
{
    if (!isConnected()) {
        return false;
    }
    write("signal SIGUSR1\n");
    return true;
}

void OpenVPNManagement::close()
{
    m_server->close();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    wipe(m_buffer);
}

void OpenVPNManagement::acceptSession()
{
    QLocalSocket* socket = m_server->nextPendingConnection();
    // Only the openvpn process this object was made for ever connects: one session, then no more.
    m_server->close();
    if (!socket || m_socket) {
        delete socket;
        return;
    }
    m_socket = socket;
    m_socket->setParent(this);
    connect(m_socket, &QLocalSocket::readyRead, this, &OpenVPNManagement::readLines);
    connect(m_socket, &QLocalSocket::disconnected, this, &OpenVPNManagement::sessionEnded);
    // Everything the daemon needs, then let openvpn go on: it waits for this with --management-hold.
    write("state on\nlog on\nbytecount 1\nhold release\n");
    emit sessionStarted();
}

void OpenVPNManagement::write(const QByteArray& command)
{
    if (m_socket) {
        m_socket->write(command);
        m_socket->flush();
    }
}

void OpenVPNManagement::readLines()
{
    // A receiver may close the session while a line is handled.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            handleLine(line);
            if (!m_socket) {
                return;
            }
        }
        if (m_buffer.size() > MaximumLineLength) {
            m_buffer.clear();
        }
    }
}

bool OpenVPNManagement::parseState(const QByteArray& fields, State& state)
{
    // time,name,description,tunnel address,remote address,remote port,local address,local port,...
    const QList<QByteArray> parts = fields.split(',');
    if (parts.size() < 3) {
        return false;
    }
    state.name = QString::fromUtf8(parts.at(1));
    state.description = QString::fromUtf8(parts.at(2));
    state.tunnelAddress = QString::fromUtf8(parts.value(3));
    state.remoteAddress = QString::fromUtf8(parts.value(4));
    state.remotePort = QString::fromUtf8(parts.value(5));
    return !state.name.isEmpty();
}

void OpenVPNManagement::finishEnvironment()
{
    if (m_environment) {
        const QList<QPair<QString, QString>> environment = std::move(*m_environment);
        m_environment.reset();
        emit tunnelUp(environment);
    }
}

void OpenVPNManagement::handleLine(const QByteArray& line)
{
    // The environment ends with ">UPDOWN:ENV,END" (or, from an older openvpn, with the next line).
    if (m_environment) {
        static const QByteArray environmentLine(">UPDOWN:ENV,");
        if (!line.startsWith(environmentLine) || line == ">UPDOWN:ENV,END") {
            finishEnvironment();
        } else {
            const QByteArray entry = line.mid(environmentLine.size());
            const int equals = entry.indexOf('=');
            // openvpn's environment cannot hold a NUL; a line with one is not openvpn's, and Qt
            // would cut the text there (an empty name, say).
            if (equals > 0 && !entry.contains('\0') && m_environment->size() < MaximumEnvironmentSize) {
                m_environment->append(
                    { QString::fromUtf8(entry.left(equals)), QString::fromUtf8(entry.mid(equals + 1)) });
            }
            return;
        }
        if (line == ">UPDOWN:ENV,END") {
            return;
        }
    }
    if (line == ">UPDOWN:UP") {
        m_environment.emplace();
    } else if (line.startsWith("ERROR:")) {
        emit commandFailed();
    } else if (line.startsWith(">STATE:")) {
        State state;
        if (parseState(line.mid(7), state)) {
            emit stateChanged(state);
        }
    } else if (line.startsWith(">BYTECOUNT:")) {
        const QList<QByteArray> counts = line.mid(11).split(',');
        bool receivedOk = false;
        bool sentOk = false;
        const quint64 received = counts.value(0).toULongLong(&receivedOk);
        const quint64 sent = counts.value(1).toULongLong(&sentOk);
        if (receivedOk && sentOk) {
            emit byteCount(received, sent);
        }
    } else if (line.startsWith(">PASSWORD:")) {
        // Other forms (e.g. an auth token the server hands out) carry secrets and need no answer.
        const QByteArray request = line.mid(10);
        if (request.startsWith("Verification Failed")) {
            emit authenticationFailed();
        } else if (request.startsWith("Need 'Auth'")) {
            emit credentialsRequested();
        } else if (request.startsWith("Need '")) {
            const int end = request.indexOf('\'', 6);
            emit otherPasswordRequested(QString::fromUtf8(request.mid(6, end < 0 ? -1 : end - 6)));
        }
    } else if (line.startsWith(">LOG:")) {
        // time,flags,text: the text may hold commas itself.
        const int first = line.indexOf(',', 5);
        const int second = first < 0 ? -1 : line.indexOf(',', first + 1);
        if (second >= 0) {
            emit logLine(QString::fromUtf8(line.mid(second + 1)));
        }
    } else if (line.startsWith(">HOLD:")) {
        emit holdRequested();
    } else if (line.startsWith(">FATAL:")) {
        emit fatal(QString::fromUtf8(line.mid(7)));
    }
}
