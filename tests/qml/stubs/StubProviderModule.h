/*
 * Records registration requests; a test sets the two flags before they are read, as they have no
 * notify signal, and emits the success or failure signal.
 */
#pragma once

#include "StubModule.h"

// ModuleProvider: registration of this installation.
class StubProviderModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isRegistered MEMBER isRegistered)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled)

public:
    using StubModule::StubModule;

    Q_INVOKABLE void doRegister() { record(QStringLiteral("doRegister")); }

    bool isRegistered = false;
    bool isEnabled = false;

signals:
    void registrationSucceed();
    void registrationFailed(const QString& error);
};
