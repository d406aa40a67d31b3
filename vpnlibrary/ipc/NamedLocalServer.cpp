#include "ipc/NamedLocalServer.h"

#include <sys/stat.h>
#include <unistd.h>

NamedLocalServer* NamedLocalServer::listenAt(const QString& name, const Log& log, QObject* parent)
{
    // Whatever is at the name is moved aside or replaced, never followed: in /tmp any user may
    // have left a file, a directory or a link there.
    const LocalSocketFile::Takeover takeover = LocalSocketFile::listenReplacing(name, ACCESSPERMS);
    if (!takeover.movedAside.isEmpty()) {
        log(QStringLiteral("Moved what was in the way at %1 aside to %2").arg(name, takeover.movedAside));
    }
    if (takeover.listener.descriptor < 0) {
        log(QStringLiteral("Cannot listen on %1: %2").arg(name, takeover.problem));
        return nullptr;
    }
    auto* server = new NamedLocalServer(name, takeover.listener, parent);
    if (!server->listen(takeover.listener.descriptor)) {
        log(QStringLiteral("Cannot listen on %1: %2").arg(name, server->errorString()));
        ::close(takeover.listener.descriptor);
        delete server;
        return nullptr;
    }
    return server;
}

NamedLocalServer::NamedLocalServer(QString name, LocalSocketFile::Listener file, QObject* parent)
    : QLocalServer(parent)
    , m_name(std::move(name))
    , m_file(file)
{
}

NamedLocalServer::~NamedLocalServer()
{
    close();
    LocalSocketFile::remove(m_name, m_file);
}
