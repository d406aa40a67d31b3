#include "ipc/PeerPolicy.h"

#include "BuildConfig.h"

#include <cerrno>
#include <grp.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// Far above any real group entry; stops the retry loop on a broken name service.
constexpr std::size_t MaxEntrySize = 1024 * 1024;

// Runs a reentrant group lookup (getgrnam_r, getgrgid_r) with a buffer that grows until the entry
// fits, and reads what `read` takes from the entry found.
template <typename Lookup, typename Read>
auto findGroup(Lookup lookup, Read read) -> std::optional<decltype(read(std::declval<const struct group&>()))>
{
    struct group entry { };
    struct group* result = nullptr;
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    int rc = 0;
    while ((rc = lookup(&entry, buffer.data(), buffer.size(), &result)) == ERANGE && buffer.size() < MaxEntrySize) {
        buffer.resize(buffer.size() * 2);
    }
    if (rc != 0 || !result) {
        return std::nullopt;
    }
    return read(entry);
}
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

QString PeerPolicy::groupName() const
{
    if (!m_group) {
        return QString();
    }
    const gid_t id = *m_group;
    const std::optional<QString> name
        = findGroup([id](struct group* entry, char* buffer, std::size_t size,
                        struct group** result) { return ::getgrgid_r(id, entry, buffer, size, result); },
            [](const struct group& entry) { return QString::fromLocal8Bit(entry.gr_name); });
    // A group without a name is still named, by its number.
    return name.value_or(QString::number(id));
}

std::optional<gid_t> PeerPolicy::groupId(const QString& groupName)
{
    if (groupName.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray name = groupName.toUtf8();
    return findGroup([&name](struct group* entry, char* buffer, std::size_t size,
                         struct group** result) { return ::getgrnam_r(name.constData(), entry, buffer, size, result); },
        [](const struct group& entry) { return entry.gr_gid; });
}
