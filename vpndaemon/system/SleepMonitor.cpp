/*
 * Listens for logind's PrepareForSleep signal on the given bus and, while armed, holds a delay
 * inhibitor lock obtained by an asynchronous Inhibit call. On true it emits aboutToSleep and then
 * drops the lock so logind may proceed; on false it asks for a fresh lock and emits resumed.
 * m_armed, m_sleeping and m_lock are shared by the slot, setArmed and the reply handler, which
 * checks them again because the reply can arrive after they changed. Arming before start only
 * records the flag; no lock is taken until a later arming change or resume.
 */
#include "system/SleepMonitor.h"

#include "service/DaemonLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

SleepMonitor::SleepMonitor(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

SleepMonitor::~SleepMonitor() = default;

bool SleepMonitor::start(QString* problem)
{
    // A second start keeps the subscription already made.
    if (m_started) {
        return true;
    }
    // When the bus gives no error text, the problem says there is no system bus.
    if (!m_bus.isConnected()
        || !m_bus.connect(
            service, path, interface, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)))) {
        *problem = QStringLiteral("suspend and resume cannot be heard: %1")
                       .arg(m_bus.lastError().message().isEmpty() ? QStringLiteral("no system bus")
                                                                  : m_bus.lastError().message());
        return false;
    }
    m_started = true;
    return true;
}

void SleepMonitor::setArmed(bool armed)
{
    // Repeating the same state does nothing, so no duplicate Inhibit call goes out.
    if (armed == m_armed) {
        return;
    }
    m_armed = armed;
    if (armed && m_started) {
        takeLock();
    } else {
        // Disarming lets the lock go; arming before start reaches here too and releases nothing.
        releaseLock();
    }
}

void SleepMonitor::onPrepareForSleep(bool sleeping)
{
    // While disarmed, announcements are ignored and m_sleeping is not updated.
    if (!m_armed) {
        return;
    }
    // The reply handler reads this, so a lock answered after sleep began is dropped.
    m_sleeping = sleeping;
    if (sleeping) {
        qCInfo(lcNetwork).noquote() << QStringLiteral("The machine is going to sleep");
        emit aboutToSleep();
        // Acted upon: logind may go on.
        releaseLock();
    } else {
        qCInfo(lcNetwork).noquote() << QStringLiteral("The machine woke up");
        // The lock is requested before resumed is emitted, so it is in flight before listeners
        // act.
        takeLock();
        emit resumed();
    }
}

void SleepMonitor::takeLock()
{
    if (m_lock.isValid()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode; "delay" asks logind to wait a bounded time rather
    // than refuse the sleep.
    call << QStringLiteral("sleep") << QStringLiteral("Lumenharbor")
         << QStringLiteral("Takes the VPN tunnel down cleanly and restores it on resume") << QStringLiteral("delay");
    // Asynchronous: a logind that is slow to answer must not stall the daemon's event loop.
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        // The watcher is freed after this handler returns.
        finished->deleteLater();
        const QDBusReply<QDBusUnixFileDescriptor> reply = *finished;
        if (!reply.isValid()) {
            qCWarning(lcNetwork).noquote() << QStringLiteral("No sleep delay lock: %1").arg(reply.error().message());
            return;
        }
        // Disarmed or asleep meanwhile: the lock is not wanted; dropping the descriptor lets it go.
        if (m_armed && !m_sleeping && !m_lock.isValid()) {
            // When two requests overlap, the first valid reply is kept and the other descriptor is
            // dropped.
            m_lock = reply.value();
        }
    });
}

void SleepMonitor::releaseLock()
{
    // logind's lock is the descriptor: closing our copy releases it.
    m_lock = QDBusUnixFileDescriptor();
}
