/*
 * Opens a non-blocking netlink socket on the netfilter family, joins the nftables multicast group,
 * and lets a socket notifier call readNotifications whenever datagrams are waiting. Each call
 * drains the socket until it would block, scans every message for table, chain or rule deletions
 * and for rule additions, counts a kernel buffer overrun as a change as well, and emits
 * tableMayBeGone at most once per drain. Nothing is heard until start succeeds, and the descriptor
 * then stays open until the monitor is destroyed.
 */
#include "firewall/NftablesMonitor.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/netfilter/nf_tables.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

NftablesMonitor::NftablesMonitor(QObject* parent)
    : QObject(parent)
{
}

NftablesMonitor::~NftablesMonitor()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

bool NftablesMonitor::start(QString* problem)
{
    // A second start keeps the existing subscription and reports success.
    if (m_descriptor >= 0) {
        return true;
    }
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_NETFILTER);
    const int group = NFNLGRP_NFTABLES;
    // A zeroed address lets the kernel pick the port id and joins no group at bind; the group is
    // joined through the socket option afterwards.
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::setsockopt(descriptor, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        *problem = QStringLiteral("nftables notifications cannot be subscribed to: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // The message has already been built from errno, so closing here cannot change what it
        // says.
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return false;
    }
    m_descriptor = descriptor;
    // The notifier is a child of the monitor and is deleted with it.
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NftablesMonitor::readNotifications);
    return true;
}

void NftablesMonitor::readNotifications()
{
    bool changed = false;
    // The buffer is aligned for nlmsghdr, so a header cast at any 4-byte-aligned offset inside it
    // is properly aligned.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t length = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        // On this non-blocking socket EAGAIN ends the drain, and EINTR only retries the receive.
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            // ENOBUFS: the kernel dropped notifications; what they said is unknown.
            changed = changed || errno == ENOBUFS;
            break;
        }
        // NLMSG_OK and NLMSG_NEXT walk the batch with a signed length, which clang's sign checks
        // refuse; the same walk with sizes.
        std::size_t remaining = static_cast<std::size_t>(length);
        const char* cursor = buffer;
        while (remaining >= sizeof(nlmsghdr)) {
            const auto* message = reinterpret_cast<const nlmsghdr*>(cursor);
            // A length below the header size or past the received bytes cannot be walked, so the
            // rest of that datagram is skipped.
            if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > remaining) {
                break;
            }
            // A table, a chain or a rule deleted (`nft flush ruleset`, `nft flush table`, `nft delete
            // rule`), or a rule added to a table of someone else's choosing.
            if (NFNL_SUBSYS_ID(message->nlmsg_type) == NFNL_SUBSYS_NFTABLES) {
                switch (NFNL_MSG_TYPE(message->nlmsg_type)) {
                case NFT_MSG_DELTABLE:
                case NFT_MSG_DELCHAIN:
                case NFT_MSG_DELRULE:
                case NFT_MSG_NEWRULE:
                    changed = true;
                    break;
                default:
                    break;
                }
            }
            // Messages are padded to 4 bytes. A 36-byte message at the start of 100 received bytes
            // moves the cursor by 36 and leaves 64; once the padded step reaches the end, the
            // datagram is done.
            const std::size_t step = NLMSG_ALIGN(message->nlmsg_len);
            if (step >= remaining) {
                break;
            }
            cursor += step;
            remaining -= step;
        }
    }
    if (changed) {
        emit tableMayBeGone();
    }
}
