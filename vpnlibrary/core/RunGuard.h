#pragma once

#include <QObject>
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Keeps a single client running on the machine: a small named shared-memory segment marks the
// running instance, and a named semaphore serialises every look at it between processes. The
// system objects belong to the user whose client made them; other users can only see that they
// exist (isHeldByAnotherUser).
class RunGuard : public QObject {
    Q_OBJECT

public:
    explicit RunGuard(const QString& key);
    ~RunGuard() override;

    bool isAnotherRunning();
    bool tryToRun();
    void release();
    // Whether the marker belongs to another user, whose client runs (or was killed and left the
    // marker behind, which only that user's next launch clears): this user can neither run nor
    // reach that client.
    bool isHeldByAnotherUser();

    // Lower-case hex SHA-1 of key and suffix: the name of one system object.
    static QString generateKeyHash(const QString& key, const QString& suffix);
    // The key of the guard of the client that uses `nameSuffix`.
    static QString clientKey(const QString& nameSuffix);
    // Removes the system objects of `key` (the marker, the guard's lock and the lock Qt keeps
    // beside the marker) once no process holds the guard. A holder that was killed leaves them
    // behind and they outlive every process; a later guard with the same key reuses them, but a
    // key that is never used again (a test's) would keep them until the machine restarts.
    // False, removing nothing, while a holder is alive.
    static bool removeLeftovers(const QString& key);

private:
    const QString m_key;
    const QString m_memoryLockKey;
    const QString m_sharedMemoryKey;
    QSharedMemory m_sharedMemory;
    QSystemSemaphore m_memoryLock;
};
