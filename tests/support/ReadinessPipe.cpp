#include "ReadinessPipe.h"

#include "ChildProcess.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray readyLine = QByteArrayLiteral("READY=1\n");

} // namespace

ReadinessPipe::ReadinessPipe()
{
    int ends[2] = { -1, -1 };
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        m_read = ends[0];
        m_write = ends[1];
        ::fcntl(m_read, F_SETFL, ::fcntl(m_read, F_GETFL) | O_NONBLOCK);
    }
}

ReadinessPipe::~ReadinessPipe()
{
    closeWriteEnd();
    if (m_read >= 0) {
        ::close(m_read);
    }
}

QStringList ReadinessPipe::handOver(ChildProcess& process)
{
    if (m_write < 0) {
        // No pipe: waitUntilReady() says no.
        return {};
    }
    process.keepOpenInChild(m_write);
    return { QStringLiteral("--ready-fd"), QString::number(m_write) };
}

void ReadinessPipe::closeWriteEnd()
{
    if (m_write >= 0) {
        ::close(m_write);
        m_write = -1;
    }
}

void ReadinessPipe::readAvailable()
{
    char buffer[64];
    for (;;) {
        const ssize_t count = ::read(m_read, buffer, sizeof(buffer));
        if (count > 0) {
            m_received.append(buffer, static_cast<int>(count));
        } else if (count == 0) {
            m_closed = true;
            return;
        } else if (errno != EINTR) {
            // EAGAIN: nothing more for now; anything else: the pipe is of no more use.
            m_closed = errno != EAGAIN && errno != EWOULDBLOCK;
            return;
        }
    }
}

bool ReadinessPipe::waitUntilReady(int timeoutMs)
{
    // Held here as well, the write end would never report end-of-file.
    closeWriteEnd();
    if (m_read < 0) {
        return false;
    }
    // The daemon closes its end right after the line: the answer is complete at end-of-file.
    readAvailable();
    if (!m_closed) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QSocketNotifier notifier(m_read, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            readAvailable();
            if (m_closed) {
                loop.quit();
            }
        });
        deadline.start(timeoutMs);
        loop.exec();
    }
    return m_closed && m_received == readyLine;
}
