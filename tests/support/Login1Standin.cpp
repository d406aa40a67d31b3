// Stands in for logind on a test's private system bus: hands out "delay" inhibitor locks and says
// when their holder let them go, and announces sleep and wake-up when told on standard input
// ("sleep", "wake"). Prints what happened, one numbered line per event, for the test to wait on:
// "ready", "inhibit N WHAT MODE", "released N".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

class Login1Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    using QObject::QObject;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
    {
        // The lock is the write end of a pipe: when every copy of it is closed, the read end here
        // sees the end of the stream.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return {};
        }
        const int number = ++m_locks;
        auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier, number](QSocketDescriptor descriptor) {
            char byte;
            if (::read(descriptor, &byte, 1) <= 0) {
                notifier->setEnabled(false);
                ::close(descriptor);
                say("released " + QByteArray::number(number));
                notifier->deleteLater();
            }
        });
        say("inhibit " + QByteArray::number(number) + ' ' + what.toUtf8() + ' ' + mode.toUtf8());
        const QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        return lock;
    }

signals:
    void PrepareForSleep(bool start);

private:
    int m_locks = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: login1_standin BUS-ADDRESS\n", stderr);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("system"));
    Login1Manager manager;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "cannot serve login1: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&manager, &app] {
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command == "sleep" || command == "wake") {
            emit manager.PrepareForSleep(command == "sleep");
            say(command);
        }
    });
    say("ready");
    return app.exec();
}

#include "Login1Standin.moc"
