#include "core/RunGuard.h"

#include <QCryptographicHash>

#include <cstdint>

namespace {

// The names of the guard's lock and of its marker (whose own lock Qt names the same).
QString memoryLockKeyOf(const QString& key)
{
    return RunGuard::generateKeyHash(key, QStringLiteral("_memLockKey"));
}

QString markerKeyOf(const QString& key)
{
    return RunGuard::generateKeyHash(key, QStringLiteral("_sharedmemKey"));
}

} // namespace

RunGuard::RunGuard(const QString& key)
    : m_key(key)
    , m_memoryLockKey(memoryLockKeyOf(key))
    , m_sharedMemoryKey(markerKeyOf(key))
    , m_sharedMemory(m_sharedMemoryKey)
    , m_memoryLock(m_memoryLockKey, 1, QSystemSemaphore::Open)
{
    // A segment left by a crashed holder is destroyed when its last attacher detaches, so
    // attaching and detaching once clears a marker that no living process holds.
    m_memoryLock.acquire();
    {
        QSharedMemory stale(m_sharedMemoryKey);
        stale.attach();
    }
    m_memoryLock.release();
}

RunGuard::~RunGuard()
{
    release();
}

QString RunGuard::generateKeyHash(const QString& key, const QString& suffix)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8() + suffix.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString RunGuard::clientKey(const QString& nameSuffix)
{
    return QStringLiteral("com.lumenharbor.lumenharbor") + nameSuffix;
}

bool RunGuard::removeLeftovers(const QString& key)
{
    {
        // Its constructor already removes a marker that nobody is attached to.
        RunGuard guard(key);
        if (guard.isAnotherRunning()) {
            return false;
        }
    }
    // A semaphore opened in Create mode belongs to its opener, which removes it, and the file Qt
    // made for its name, when it goes.
    const QSystemSemaphore memoryLock(memoryLockKeyOf(key), 1, QSystemSemaphore::Create);
    const QSystemSemaphore markerLock(markerKeyOf(key), 1, QSystemSemaphore::Create);
    return true;
}

bool RunGuard::isAnotherRunning()
{
    if (m_sharedMemory.isAttached()) {
        return false;
    }
    m_memoryLock.acquire();
    const bool running = m_sharedMemory.attach();
    if (running) {
        m_sharedMemory.detach();
    }
    m_memoryLock.release();
    return running;
}

bool RunGuard::tryToRun()
{
    if (isAnotherRunning()) {
        return false;
    }
    m_memoryLock.acquire();
    const bool created = m_sharedMemory.create(sizeof(std::int64_t));
    m_memoryLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

bool RunGuard::isHeldByAnotherUser()
{
    if (m_sharedMemory.isAttached()) {
        return false;
    }
    // The segment, and the semaphore that Qt locks around it, are created for their owner only:
    // another user's attach is denied, or cannot even take that lock.
    QSharedMemory probe(m_sharedMemoryKey);
    if (probe.attach(QSharedMemory::ReadOnly)) {
        probe.detach();
        return false;
    }
    return probe.error() == QSharedMemory::PermissionDenied || probe.error() == QSharedMemory::LockError;
}

void RunGuard::release()
{
    m_memoryLock.acquire();
    if (m_sharedMemory.isAttached()) {
        m_sharedMemory.detach();
    }
    m_memoryLock.release();
}
