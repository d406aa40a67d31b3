#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The daemon's side of openvpn's management interface. openvpn is started with
// `--management-client`, so the daemon listens and openvpn connects: no polling for a socket file
// and no window in which someone else could reach the interface first. One line-based session per
// openvpn process.
class OpenVPNManagement : public QObject {
    Q_OBJECT

public:
    // What openvpn reports in a `>STATE:` line.
    struct State {
        QString name; // e.g. "WAIT", "AUTH", "CONNECTED", "RECONNECTING", "EXITING"
        QString description; // e.g. "SUCCESS" with CONNECTED, the reason with RECONNECTING
        QString tunnelAddress;
        QString remoteAddress;
        QString remotePort;
    };

    explicit OpenVPNManagement(QObject* parent = nullptr);
    ~OpenVPNManagement() override;

    // Listens on `path` (a directory only root can enter); false if it cannot.
    bool listen(const QString& path);
    bool isConnected() const;

    // Answers a `>PASSWORD:Need 'Auth'` request. The values are quoted and escaped; the buffer that
    // held them is wiped once written.
    void sendCredentials(const QString& username, const QString& password);
    // Asks openvpn to close the tunnel and exit; false when no session is open to ask.
    bool requestExit();
    void close();

    // Parses the fields of a `>STATE:` notification (the text after the prefix); false if malformed.
    static bool parseState(const QByteArray& fields, State& state);
    // Quotes a value for a management command: `"` and `\` are escaped with `\`.
    static QByteArray quoted(const QString& value);

signals:
    void sessionStarted();
    void stateChanged(const OpenVPNManagement::State& state);
    // Totals since openvpn started, once a second.
    void byteCount(quint64 received, quint64 sent);
    void credentialsRequested();
    void authenticationFailed();
    // A password openvpn needs that the daemon does not have, e.g. for a protected private key.
    void otherPasswordRequested(const QString& type);
    // One line of openvpn's log (without time and flags).
    void logLine(const QString& text);
    void fatal(const QString& text);
    void sessionEnded();

private:
    void acceptSession();
    void readLines();
    void handleLine(const QByteArray& line);
    void write(const QByteArray& command);

    QLocalServer* m_server = nullptr;
    QLocalSocket* m_socket = nullptr;
    QByteArray m_buffer;
};

Q_DECLARE_METATYPE(OpenVPNManagement::State)
