/*
 * Has no actions to record; a test sets showPlatformLinks and platformLinks, a list that starts
 * empty, then emits platformLinksChanged, which both properties share.
 */
#pragma once

#include "StubModule.h"

#include <QVariant>

// ModulePlatformLinks: links to the service's other platforms.
class StubPlatformLinksModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool showPlatformLinks MEMBER showPlatformLinks NOTIFY platformLinksChanged)
    Q_PROPERTY(QVariant platformLinks MEMBER platformLinks NOTIFY platformLinksChanged)

public:
    using StubModule::StubModule;

    bool showPlatformLinks = false;
    QVariant platformLinks = QVariantList();

signals:
    void platformLinksChanged();
};
