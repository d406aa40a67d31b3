/*
 * Delivers Unix signals to the event loop through a socket pair. The handler has no object, so it
 * writes each signal's number as one byte to the static write end. A QSocketNotifier on the read
 * end calls readSignals() on the event loop, which drains the bytes and emits signalReceived for
 * each one.
 */
#include "core/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

int UnixSignalWatcher::s_writeDescriptor = -1;

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> watched, QObject* parent)
    : QObject(parent)
{
    int descriptors[2];
    // If the pair cannot be created, no handler is installed and m_readDescriptor stays -1, so the
    // destructor closes nothing. Non-blocking ends keep a full buffer from blocking the handler
    // and let the read loop stop once the buffer is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, descriptors) != 0) {
        return;
    }
    m_readDescriptor = descriptors[0];
    s_writeDescriptor = descriptors[1];
    m_notifier = new QSocketNotifier(m_readDescriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignals);

    struct sigaction action { };
    action.sa_handler = &UnixSignalWatcher::handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by a watched signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : watched) {
        ::sigaction(number, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (m_readDescriptor >= 0) {
        // The handler stays installed: it must stop writing before the descriptor is closed and
        // its number can be handed out again.
        const int writeDescriptor = s_writeDescriptor;
        s_writeDescriptor = -1;
        ::close(writeDescriptor);
        ::close(m_readDescriptor);
    }
}

void UnixSignalWatcher::handle(int number)
{
    // write() may change errno, so it is restored before the handler returns to the interrupted
    // code.
    const int savedErrno = errno;
    // Only the low eight bits travel, e.g. 15 arrives as 15.
    const unsigned char byte = static_cast<unsigned char>(number);
    if (s_writeDescriptor >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(s_writeDescriptor, &byte, 1);
    }
    errno = savedErrno;
}

void UnixSignalWatcher::readSignals()
{
    unsigned char byte = 0;
    // Reads until read() fails on the empty non-blocking socket, so signals that arrived together
    // are each emitted once.
    while (::read(m_readDescriptor, &byte, 1) == 1) {
        emit signalReceived(byte);
    }
}
