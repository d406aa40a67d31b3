/*
 * Turns QML requests into messages on the exclusion channel, and turns the channel's replies back
 * into a process list and error texts. doRefresh asks for the list and doEndExclusion asks for one
 * process to be ended; every reply comes back through replied, which stores a list or reports a
 * problem. After an End request, whatever its outcome, replied asks for the list again. The module
 * keeps only the last list it received.
 */
#include "modules/ExclusionsModule.h"

#include "ipc/ExclusionChannel.h"

#include <QVariantMap>

ExclusionsModule::ExclusionsModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, ExclusionChannel* channel, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
    , m_channel(channel)
{
    // Reparenting makes the module delete the channel together with itself.
    m_channel->setParent(this);
    connect(m_channel, &ExclusionChannel::replied, this, &ExclusionsModule::replied);
}

QVariantList ExclusionsModule::processes() const
{
    QVariantList list;
    for (const ExcludedProcess& process : m_processes) {
        list.append(QVariantMap { { QStringLiteral("pid"), static_cast<int>(process.pid) },
            { QStringLiteral("name"), process.name }, { QStringLiteral("command"), process.command } });
    }
    return list;
}

void ExclusionsModule::doRefresh()
{
    m_channel->send(ExclusionRequest::list());
}

void ExclusionsModule::doEndExclusion(int pid)
{
    // A pid of zero or below is dropped without any request, so no error is reported for it
    // either.
    if (pid > 0) {
        m_channel->send(ExclusionRequest::end(static_cast<pid_t>(pid)));
    }
}

QString ExclusionsModule::sentence(const QString& problem)
{
    // Example: "no such process" becomes "No such process". Only the first character changes, and
    // an empty problem is returned as is rather than calling at(0).
    return problem.isEmpty() ? problem : problem.at(0).toUpper() + problem.mid(1);
}

void ExclusionsModule::replied(const ExclusionRequest& request, const ExclusionReply& reply)
{
    // A failed List reply leaves m_processes as it was.
    if (!reply.isDone()) {
        emit exclusionError(sentence(reply.problem()));
    } else if (request.kind() == ExclusionRequest::Kind::List) {
        m_processes = reply.processes();
        emit processesChanged();
    }
    // Whether it ended or not, the list shows what is the case now.
    if (request.kind() == ExclusionRequest::Kind::End) {
        doRefresh();
    }
}
