#pragma once

#include "StubModule.h"

#include <QVariant>

// ModuleVPNEvents: the events list model (any value a test puts there).
class StubVPNEventsModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(QVariant vpnEvents MEMBER vpnEvents NOTIFY vpnEventsChanged)

public:
    using StubModule::StubModule;

    QVariant vpnEvents;

signals:
    void vpnEventsChanged();
};
