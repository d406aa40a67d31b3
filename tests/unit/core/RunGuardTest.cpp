#include "core/RunGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// A RunGuard in another process, driven through the holder program.
class Holder {
public:
    // `user`: run as that user id (through setpriv) rather than as this process's user.
    explicit Holder(const QString& key, const char* user = nullptr)
    {
        if (user) {
            m_process.start(QStringLiteral("setpriv"),
                { QStringLiteral("--reuid"), QString::fromLatin1(user), QStringLiteral("--regid"),
                    QString::fromLatin1(user), QStringLiteral("--clear-groups"), QStringLiteral("--"),
                    QStringLiteral(RUNGUARD_HOLDER), key });
        } else {
            m_process.start(QStringLiteral(RUNGUARD_HOLDER), { key });
        }
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_TRUE(m_process.waitForReadyRead(10000));
        m_answer = m_process.readLine().trimmed();
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool held() const { return m_answer == "held"; }
    const QByteArray& answer() const { return m_answer; }
    void exitNormally()
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished());
    }
    void killHard()
    {
        m_process.kill(); // SIGKILL: the segment stays behind with no attacher
        EXPECT_TRUE(m_process.waitForFinished());
    }

private:
    QProcess m_process;
    QByteArray m_answer;
};

QString uniqueKey()
{
    return QStringLiteral("com.lumenharbor.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Removes what the guard of a test's key left behind, after the holders of the test are gone.
class LeftoversRemoved {
public:
    explicit LeftoversRemoved(const QString& key)
        : m_key(key)
    {
    }
    ~LeftoversRemoved() { RunGuard::removeLeftovers(m_key); }

private:
    const QString m_key;
};

// The files Qt makes in the temporary directory to name the System V objects of a guard:
// "qipc_<kind>_<the letters of the object's key><the SHA-1 of the object's key>".
QStringList systemObjectFiles(const QString& key)
{
    QStringList files;
    for (const QString& object : { RunGuard::generateKeyHash(key, QStringLiteral("_memLockKey")),
             RunGuard::generateKeyHash(key, QStringLiteral("_sharedmemKey")) }) {
        const QByteArray hash = QCryptographicHash::hash(object.toUtf8(), QCryptographicHash::Sha1).toHex();
        files += QDir(QDir::tempPath())
                     .entryList({ QStringLiteral("qipc_*") + QString::fromLatin1(hash) }, QDir::Files | QDir::System);
    }
    return files;
}

} // namespace

TEST(RunGuardTest, SecondProcessIsRefusedUntilFirstExits)
{
    const QString key = uniqueKey();
    const LeftoversRemoved cleanUp(key);
    auto first = std::make_unique<Holder>(key);
    ASSERT_TRUE(first->held());
    {
        Holder second(key);
        EXPECT_FALSE(second.held());
        RunGuard here(key);
        EXPECT_TRUE(here.isAnotherRunning());
        EXPECT_FALSE(here.tryToRun());
    }
    first->exitNormally();
    Holder third(key);
    EXPECT_TRUE(third.held());
}

TEST(RunGuardTest, StaleSegmentOfKilledHolderIsCleared)
{
    const QString key = uniqueKey();
    const LeftoversRemoved cleanUp(key);
    Holder first(key);
    ASSERT_TRUE(first.held());
    first.killHard();
    RunGuard next(key);
    EXPECT_FALSE(next.isAnotherRunning());
    EXPECT_TRUE(next.tryToRun());
}

TEST(RunGuardTest, KilledHolderLeavesNothingOnceLeftoversAreRemoved)
{
    const QString key = uniqueKey();
    const LeftoversRemoved cleanUp(key);
    Holder holder(key);
    ASSERT_TRUE(holder.held());
    // The marker, its lock and the guard's lock.
    ASSERT_EQ(systemObjectFiles(key).size(), 3) << systemObjectFiles(key).join(QLatin1Char(' ')).toStdString();

    // While the holder lives nothing is taken from it.
    EXPECT_FALSE(RunGuard::removeLeftovers(key));
    EXPECT_FALSE(Holder(key).held());

    holder.killHard();
    EXPECT_FALSE(systemObjectFiles(key).isEmpty());
    EXPECT_TRUE(RunGuard::removeLeftovers(key));
    EXPECT_EQ(systemObjectFiles(key), QStringList());
    // The key works as new afterwards.
    Holder next(key);
    EXPECT_TRUE(next.held());
}

TEST(RunGuardTest, HolderDoesNotSeeItselfAndReleaseFreesTheKey)
{
    const QString key = uniqueKey();
    const LeftoversRemoved cleanUp(key);
    RunGuard guard(key);
    ASSERT_TRUE(guard.tryToRun());
    EXPECT_FALSE(guard.isAnotherRunning());
    {
        Holder other(key);
        EXPECT_FALSE(other.held());
    }
    guard.release();
    Holder after(key);
    EXPECT_TRUE(after.held());
}

// One client per machine, whoever runs it; a launch by another user learns why it cannot run.
TEST(RunGuardTest, LaunchOfAnotherUserLearnsThatTheGuardIsNotItsOwn)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "switching users needs root";
    }
    const QString key = uniqueKey();
    const LeftoversRemoved cleanUp(key);
    auto first = std::make_unique<Holder>(key, "65534");
    ASSERT_EQ(first->answer(), QByteArray("held"));
    {
        Holder stranger(key, "65533");
        EXPECT_EQ(stranger.answer(), QByteArray("held by another user"));
        Holder sameUser(key, "65534");
        EXPECT_EQ(sameUser.answer(), QByteArray("refused"));
    }
    // Killed, the holder leaves its marker behind, which still is not the stranger's to take.
    first->killHard();
    Holder stranger(key, "65533");
    EXPECT_EQ(stranger.answer(), QByteArray("held by another user"));
    // Its own user's next launch clears it.
    Holder owner(key, "65534");
    EXPECT_EQ(owner.answer(), QByteArray("held"));
}

TEST(RunGuardTest, KeyHashNamesSystemObjects)
{
    const QString lock
        = RunGuard::generateKeyHash(QStringLiteral("com.lumenharbor.lumenharbor"), QStringLiteral("_memLockKey"));
    const QString memory
        = RunGuard::generateKeyHash(QStringLiteral("com.lumenharbor.lumenharbor"), QStringLiteral("_sharedmemKey"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(lock).hasMatch());
    EXPECT_NE(lock, memory);
    // SHA-1 of "ab" + "c" equals SHA-1 of "abc" (FIPS 180-1 vector): key and suffix are concatenated.
    EXPECT_EQ(RunGuard::generateKeyHash(QStringLiteral("ab"), QStringLiteral("c")),
        QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
}
