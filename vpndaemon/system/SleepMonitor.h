#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Hears from logind (org.freedesktop.login1 on the system bus) that the machine is about to sleep
// and that it woke up. While armed it holds a "delay" inhibitor lock, so that logind waits, briefly,
// until whoever listens to `aboutToSleep` has acted; the lock is let go right after and taken again
// on resume. Disarmed, it holds nothing and reports nothing.
class SleepMonitor : public QObject {
    Q_OBJECT

public:
    explicit SleepMonitor(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~SleepMonitor() override;

    // Subscribes to logind's announcement; false with `problem` set without a system bus.
    bool start(QString* problem);
    void setArmed(bool armed);
    bool isArmed() const { return m_armed; }
    bool holdsLock() const { return m_lock.isValid(); }

signals:
    void aboutToSleep();
    void resumed();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void takeLock();
    void releaseLock();

    QDBusConnection m_bus;
    bool m_started = false;
    bool m_armed = false;
    bool m_sleeping = false;
    QDBusUnixFileDescriptor m_lock;
};
