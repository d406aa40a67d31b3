#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// Turns one connected local socket into a stream of whole messages. A message travels as one frame,
// "HEAD" + Crypto blob of its compact JSON + "TAIL", encrypted under a key text built from the
// provider identity; there is no length field, so a frame ends at the first "TAIL" after its "HEAD".
// The stream does not own the socket; its destructor aborts the socket if it still holds it.
class MessagesStream : public QObject {
    Q_OBJECT

public:
    // What deserialize() did with the front of the buffer.
    enum Result {
        FrameDropped = 0, // a frame (or an oversized piece) was consumed without a message
        MessageDecoded = 1, // `message` holds the frame's message
        NeedMoreData = 2, // no complete frame yet
    };

    static const QByteArray _head;
    static const QByteArray _tail;
    // A buffer without any "HEAD" is discarded once it holds more than this many bytes.
    static constexpr int MaxBytesWithoutHead = 65535;
    // An unfinished frame is dropped once it grows beyond this, far above any real message, so that
    // a peer cannot make us buffer without end.
    static constexpr int MaxFrameSize = 1024 * 1024;

    MessagesStream(QLocalSocket* socket, QObject* parent);
    ~MessagesStream() override;

    // Writes one frame; does nothing once the socket has gone.
    void send(const QVariantMap& message);

    // One frame for `message`; empty if encryption failed.
    static QByteArray serialize(const QVariantMap& message);
    // Takes at most one frame from the front of `buffer`; returns a Result.
    static int deserialize(QByteArray& buffer, QVariantMap& message);

signals:
    void received(QVariantMap message);
    void closed();
    void failed(QString error);

private slots:
    void socketReadyRead();
    void socketError(QLocalSocket::LocalSocketError error);
    void socketDisconnected();

private:
    QPointer<QLocalSocket> m_socket;
    bool m_failed = false;
    bool m_ended = false;
    QString m_errorText;
    QByteArray m_buffer;
};
