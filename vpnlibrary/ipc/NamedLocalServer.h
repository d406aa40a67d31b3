#pragma once

#include "ipc/LocalSocketFile.h"

#include <QLocalServer>
#include <QString>

#include <functional>

// A local server at a name taken over from whatever is there (LocalSocketFile::listenReplacing):
// every local user may connect, and who is served is the owner's decision. Its socket file goes
// with it, if the file still is its own.
class NamedLocalServer : public QLocalServer {
    Q_OBJECT

public:
    using Log = std::function<void(const QString&)>;

    // The server listening at `name`, owned by `parent`; nothing, with the reason given to `log`,
    // when the name cannot be taken or listened on.
    static NamedLocalServer* listenAt(const QString& name, const Log& log, QObject* parent);
    ~NamedLocalServer() override;

    const QString& name() const { return m_name; }

private:
    NamedLocalServer(QString name, LocalSocketFile::Listener file, QObject* parent);

    QString m_name;
    LocalSocketFile::Listener m_file;
};
