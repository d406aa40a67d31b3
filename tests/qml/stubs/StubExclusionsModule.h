/*
 * Keeps the process list a test puts in processes and records refresh and end requests, with the
 * process id as the one argument of doEndExclusion.
 */
#pragma once

#include "StubModule.h"

#include <QVariant>

// ModuleExclusions: the applications that run outside the tunnel.
class StubExclusionsModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(QVariant processes MEMBER processes NOTIFY processesChanged)

public:
    using StubModule::StubModule;

    Q_INVOKABLE void doRefresh() { record(QStringLiteral("doRefresh")); }
    Q_INVOKABLE void doEndExclusion(int pid) { record(QStringLiteral("doEndExclusion"), { pid }); }

    QVariant processes = QVariantList();

signals:
    void processesChanged();
    void exclusionError(QString text);
};
