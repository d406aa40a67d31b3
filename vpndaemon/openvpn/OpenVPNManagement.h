#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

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
    // held them is wiped once written. Only values that `isSendableCredential` accepts may be given.
    void sendCredentials(const QString& username, const QString& password);
    // Whether openvpn reads `value` back as one parameter of one command: no control character
    // (a line break would end the command early), at most `maximumParameterBytes` (a longer one
    // fails), and a command line within openvpn's line buffer (on overflow openvpn runs the rest of
    // the line as a command of its own).
    static bool isSendableCredential(const QString& value);
    // Asks openvpn to close the tunnel and exit; false when no session is open to ask.
    bool requestExit();
    // Lets openvpn go on from a hold (`holdRequested`).
    void releaseHold();
    // Asks openvpn for a soft restart (SIGUSR1): the tunnel is set up again by the same process,
    // which holds first (`holdRequested`). False when no session is open to ask.
    bool requestRestart();
    void close();

    // Parses the fields of a `>STATE:` notification (the text after the prefix); false if malformed.
    static bool parseState(const QByteArray& fields, State& state);
    // Quotes a value for a management command: `"` and `\` are escaped with `\`.
    static QByteArray quoted(const QString& value);

    // openvpn's limits for one parameter and one command line (without its line feed), in bytes.
    static constexpr int maximumParameterBytes = 255;
    static constexpr int maximumCommandBytes = 1023;

signals:
    void sessionStarted();
    void stateChanged(const OpenVPNManagement::State& state);
    // Totals since openvpn started, once a second.
    void byteCount(quint64 received, quint64 sent);
    void credentialsRequested();
    // openvpn waits for `releaseHold` (after each of its restarts, --management-hold).
    void holdRequested();
    void authenticationFailed();
    // A password openvpn needs that the daemon does not have, e.g. for a protected private key.
    void otherPasswordRequested(const QString& type);
    // One line of openvpn's log (without time and flags).
    void logLine(const QString& text);
    // The environment openvpn reports once the tunnel and its routes are up (`>UPDOWN:UP`): what it
    // accepted from the configuration and the server, e.g. `foreign_option_1` "dhcp-option DNS …".
    void tunnelUp(const QList<QPair<QString, QString>>& environment);
    // openvpn answered a command of the daemon with `ERROR:`. Its text is not passed on: openvpn
    // repeats the parameter it refused, which may be a credential.
    void commandFailed();
    void fatal(const QString& text);
    void sessionEnded();

private:
    void acceptSession();
    void readLines();
    void handleLine(const QByteArray& line);
    void write(const QByteArray& command);
    void finishEnvironment();

    QLocalServer* m_server = nullptr;
    QLocalSocket* m_socket = nullptr;
    QByteArray m_buffer;
    // The `>UPDOWN:UP` environment being read, while it is.
    std::optional<QList<QPair<QString, QString>>> m_environment;
};

Q_DECLARE_METATYPE(OpenVPNManagement::State)
