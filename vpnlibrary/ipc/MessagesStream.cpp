#include "ipc/MessagesStream.h"

#include "core/Crypto.h"
#include "models/ProviderModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <string>

const QByteArray MessagesStream::_head = QByteArrayLiteral("HEAD");
const QByteArray MessagesStream::_tail = QByteArrayLiteral("TAIL");

namespace {

template <typename Container> void wipe(Container& container)
{
    if (!container.isEmpty()) {
        Crypto::secure_memzero(
            container.data(), static_cast<std::size_t>(container.size()) * sizeof(*container.data()));
    }
}

void wipe(std::string& text)
{
    Crypto::secure_memzero(text.data(), text.size());
}

void wipe(Crypto::Bytes& bytes)
{
    Crypto::secure_memzero(bytes.data(), bytes.size());
}

// "platform:provider:version", assembled for each frame and wiped after use rather than kept.
std::string streamKeyText()
{
    return QStringLiteral("%1:%2:%3")
        .arg(ProviderModel::platform, ProviderModel::providerID, ProviderModel::version)
        .toStdString();
}

} // namespace

MessagesStream::MessagesStream(QLocalSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    connect(socket, &QLocalSocket::disconnected, this, &MessagesStream::socketDisconnected);
    connect(socket, &QLocalSocket::errorOccurred, this, &MessagesStream::socketError);
    connect(socket, &QLocalSocket::readyRead, this, &MessagesStream::socketReadyRead);
    // Bytes that arrived before the stream existed would otherwise wait for the next readyRead.
    if (socket->bytesAvailable() > 0) {
        QTimer::singleShot(0, this, &MessagesStream::socketReadyRead);
    }
}

MessagesStream::~MessagesStream()
{
    if (m_socket) {
        // Nobody is listening for the end of a stream that is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    wipe(m_buffer);
}

void MessagesStream::send(const QVariantMap& message)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
        return;
    }
    QByteArray frame = serialize(message);
    if (!frame.isEmpty()) {
        m_socket->write(frame);
    }
    wipe(frame);
}

QByteArray MessagesStream::serialize(const QVariantMap& message)
{
    QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact);
    std::string plainText(json.constData(), static_cast<std::size_t>(json.size()));
    wipe(json);

    std::string keyText = streamKeyText();
    Crypto::Bytes blob;
    const bool encrypted = Crypto::encrypt(keyText, plainText, blob);
    wipe(keyText);
    wipe(plainText);
    if (!encrypted) {
        return {};
    }

    QByteArray frame;
    frame.reserve(_head.size() + static_cast<int>(blob.size()) + _tail.size());
    frame.append(_head);
    frame.append(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
    frame.append(_tail);
    wipe(blob);
    return frame;
}

int MessagesStream::deserialize(QByteArray& buffer, QVariantMap& message)
{
    if (buffer.size() < _head.size() + _tail.size()) {
        return NeedMoreData;
    }

    const int head = buffer.indexOf(_head);
    if (head < 0) {
        if (buffer.size() > MaxBytesWithoutHead) {
            buffer.clear();
        }
        return NeedMoreData;
    }

    const int payloadStart = head + _head.size();
    const int tail = buffer.indexOf(_tail, payloadStart);
    const int frameEnd = tail < 0 ? buffer.size() : tail + _tail.size();
    if (frameEnd - head > MaxFrameSize) {
        // No real message is this large: give up on this start marker and resynchronise at the
        // next one, so that an endless frame cannot hold memory and cannot swallow the frames
        // that follow it. Every start marker before frameEnd - MaxFrameSize ends at the same
        // place and is too large as well, so the search skips them all at once.
        const int next = buffer.indexOf(_head, qMax(payloadStart, frameEnd - MaxFrameSize));
        if (next < 0) {
            buffer.clear();
        } else {
            buffer.remove(0, next);
        }
        return FrameDropped;
    }
    if (tail < 0) {
        buffer.remove(0, head);
        return NeedMoreData;
    }

    Crypto::Bytes payload(buffer.constBegin() + payloadStart, buffer.constBegin() + tail);
    buffer.remove(0, frameEnd);

    std::string keyText = streamKeyText();
    std::string plainText;
    const bool decrypted = Crypto::decrypt(keyText, payload, plainText);
    wipe(keyText);
    wipe(payload);
    if (!decrypted) {
        return FrameDropped;
    }

    QString text = QString::fromUtf8(plainText.data(), static_cast<int>(plainText.size()));
    wipe(plainText);
    QByteArray utf8 = text.toUtf8();
    wipe(text);
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    wipe(utf8);
    if (!document.isObject()) {
        return FrameDropped;
    }
    message = document.object().toVariantMap();
    return MessageDecoded;
}

void MessagesStream::socketReadyRead()
{
    if (!m_socket) {
        return;
    }
    m_buffer.append(m_socket->readAll());
    // A receiver may destroy the stream (or its socket) while handling a message.
    const QPointer<MessagesStream> self(this);
    for (;;) {
        QVariantMap message;
        const int result = deserialize(m_buffer, message);
        if (result == MessageDecoded) {
            emit received(message);
            if (!self || !m_socket) {
                return;
            }
        } else if (result == NeedMoreData) {
            break;
        }
    }
}

void MessagesStream::socketError(QLocalSocket::LocalSocketError error)
{
    // The peer closing is reported again by `disconnected`, which ends the stream as closed.
    if (error == QLocalSocket::PeerClosedError || !m_socket || m_ended) {
        return;
    }
    m_failed = true;
    m_errorText = m_socket->errorString();
    // A connected socket reports `disconnected` from within abort(), which ends the stream, and a
    // receiver of `failed` may destroy the stream right there.
    const QPointer<MessagesStream> self(this);
    m_socket->abort();
    if (self && !m_ended) {
        // Still end it, so that the owner does not keep waiting on a socket that will never report.
        socketDisconnected();
    }
}

void MessagesStream::socketDisconnected()
{
    if (m_ended) {
        return;
    }
    if (m_socket && !m_failed && m_socket->bytesAvailable() > 0) {
        // Whatever the peer wrote before closing (e.g. FORBIDDEN) still counts. A receiver of
        // those messages may destroy the stream, or end it, before the drain returns.
        const QPointer<MessagesStream> self(this);
        socketReadyRead();
        if (!self || m_ended) {
            return;
        }
    }
    m_ended = true;
    if (m_socket) {
        m_socket->disconnect(this);
    }
    m_socket = nullptr;
    if (m_failed) {
        emit failed(m_errorText);
    } else {
        emit closed();
    }
}
