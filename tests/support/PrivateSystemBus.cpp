#include "PrivateSystemBus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString dbusDaemon = QStringLiteral("/usr/bin/dbus-daemon");

} // namespace

PrivateSystemBus::PrivateSystemBus()
    : m_directory(QDir::tempPath() + QStringLiteral("/lumenharbor-test-bus-XXXXXX"))
{
}

PrivateSystemBus::~PrivateSystemBus()
{
    m_login1.stop();
    m_bus.stop();
}

QString PrivateSystemBus::unavailableReason()
{
    return QFileInfo(dbusDaemon).isExecutable() ? QString() : QStringLiteral("no %1").arg(dbusDaemon);
}

bool PrivateSystemBus::start(QString* problem)
{
    if (!m_directory.isValid()) {
        *problem = QStringLiteral("no temporary directory");
        return false;
    }
    const QString socket = m_directory.filePath(QStringLiteral("system_bus_socket"));
    m_address = QStringLiteral("unix:path=") + socket;
    // A system bus in form, open to everyone: only the test's processes know where it is.
    const QString configuration = m_directory.filePath(QStringLiteral("system.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly)) {
        *problem = file.errorString();
        return false;
    }
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>system</type><listen>%1</listen><auth>EXTERNAL</auth>\n"
                              "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                              "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                   .arg(m_address)
                   .toUtf8());
    file.close();
    if (!m_bus.startProgram(dbusDaemon,
            { QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                QStringLiteral("--print-address") })
        || !m_bus.waitForOutput(socket.toUtf8())) {
        *problem = QStringLiteral("dbus-daemon: %1").arg(QString::fromLocal8Bit(m_bus.output()));
        return false;
    }
    const QString standin = QStringLiteral(LUMEN_LOGIN1_STANDIN);
    if (!m_login1.startProgram(standin, { m_address }) || !m_login1.waitForOutput("ready")) {
        *problem = QStringLiteral("login1 stand-in: %1").arg(QString::fromLocal8Bit(m_login1.output()));
        return false;
    }
    return true;
}

void PrivateSystemBus::announceSleep(bool sleeping)
{
    m_login1.write(sleeping ? "sleep\n" : "wake\n");
}

bool PrivateSystemBus::waitForLogind(const QByteArray& line, int timeoutMs)
{
    return m_login1.waitForOutput(line + '\n', timeoutMs);
}
