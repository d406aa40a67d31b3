#include "ipc/PeerPolicy.h"

#include "BuildConfig.h"

#include <cerrno>
#include <grp.h>
#include <unistd.h>
#include <vector>

namespace {
// Far above any real group entry; stops the retry loop on a broken name service.
constexpr std::size_t MaxEntrySize = 1024 * 1024;
} // namespace

PeerPolicy::PeerPolicy(QList<uid_t> users, std::optional<gid_t> group)
    : m_users(std::move(users))
    , m_group(group)
{
}

PeerPolicy PeerPolicy::rootAndGroup(const QString& groupName)
{
    return PeerPolicy({ 0 }, groupId(groupName));
}

PeerPolicy PeerPolicy::standard()
{
    return rootAndGroup(QString::fromUtf8(BuildConfig::daemonGroup));
}

bool PeerPolicy::allows(const PeerCredentials& peer) const
{
    return m_users.contains(peer.uid()) || (m_group && peer.isInGroup(*m_group));
}

std::optional<gid_t> PeerPolicy::groupId(const QString& groupName)
{
    if (groupName.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray name = groupName.toUtf8();
    struct group entry { };
    struct group* result = nullptr;
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    int rc = 0;
    while ((rc = ::getgrnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE
        && buffer.size() < MaxEntrySize) {
        buffer.resize(buffer.size() * 2);
    }
    if (rc != 0 || !result) {
        return std::nullopt;
    }
    return result->gr_gid;
}
