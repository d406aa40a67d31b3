#include "service/ReadinessSignal.h"

#include <systemd/sd-daemon.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char readyLine[] = "READY=1\n";

} // namespace

ReadinessSignal::ReadinessSignal(std::optional<int> descriptor)
    : m_descriptor(descriptor)
{
}

ReadinessSignal::~ReadinessSignal()
{
    close();
}

bool ReadinessSignal::adopt(int descriptor)
{
    if (descriptor <= STDERR_FILENO) {
        return false;
    }
    const int flags = ::fcntl(descriptor, F_GETFD);
    return flags >= 0 && ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}

void ReadinessSignal::ready()
{
    // Without NOTIFY_SOCKET (not started by systemd) this does nothing.
    ::sd_notify(0, "READY=1");
    if (m_descriptor) {
        // A waiter that closed its end must not stop the daemon with SIGPIPE.
        struct sigaction ignore { };
        struct sigaction previous { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        const char* rest = readyLine;
        std::size_t left = sizeof(readyLine) - 1;
        while (left > 0) {
            const ssize_t written = ::write(*m_descriptor, rest, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            // A waiter that went away (EPIPE) has nothing left to learn.
            if (written <= 0) {
                break;
            }
            rest += written;
            left -= static_cast<std::size_t>(written);
        }
        ::sigaction(SIGPIPE, &previous, nullptr);
    }
    close();
}

void ReadinessSignal::close()
{
    if (m_descriptor) {
        ::close(*m_descriptor);
        m_descriptor.reset();
    }
}
