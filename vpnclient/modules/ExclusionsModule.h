#pragma once

#include "ipc/ExcludedProcess.h"
#include "ipc/ExclusionReply.h"
#include "ipc/ExclusionRequest.h"
#include "modules/BaseApplicationModule.h"

#include <QString>
#include <QVariantList>

#include <vector>

class ExclusionChannel;

// The user's applications that run outside the tunnel, for the screen that lists them: asked of
// the daemon whenever the screen wants them fresh, and an exclusion ended on request (the list
// is asked again after it).
class ExclusionsModule : public BaseApplicationModule {
    Q_OBJECT
    // Each process as {pid, name, command}, in the daemon's order.
    Q_PROPERTY(QVariantList processes READ processes NOTIFY processesChanged)

public:
    // Takes `channel` over as a child.
    ExclusionsModule(
        NetworkManager* networkManager, SettingsManager* settingsManager, ExclusionChannel* channel, QObject* parent);

    QVariantList processes() const;

    Q_INVOKABLE void doRefresh();
    Q_INVOKABLE void doEndExclusion(int pid);

    // A problem as a sentence of its own: the command line's texts follow "lumenharbor: ".
    static QString sentence(const QString& problem);

signals:
    // Every list that arrives, the same as before or not.
    void processesChanged();
    void exclusionError(QString text);

private:
    void replied(const ExclusionRequest& request, const ExclusionReply& reply);

    ExclusionChannel* m_channel;
    std::vector<ExcludedProcess> m_processes;
};
