/*
 * Records the account actions the QML calls and lets a test set the stored account and play
 * account results. The signals are never emitted here, so a QML test emits them itself to stand
 * for a server answer.
 */
#pragma once

#include "StubModule.h"

// ModuleAccount: the stored account and the account operations.
class StubAccountModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isRegistered MEMBER isRegistered)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool hasName MEMBER hasName)
    Q_PROPERTY(bool hasSubscription MEMBER hasSubscription)
    Q_PROPERTY(QString subscriptionName MEMBER subscriptionName)
    Q_PROPERTY(bool hasExpirationDate MEMBER hasExpirationDate)
    Q_PROPERTY(QString expirationDate MEMBER expirationDate)
    Q_PROPERTY(bool hasAccountURL MEMBER hasAccountURL)

public:
    using StubModule::StubModule;

    // Records the four strings in parameter order, so argumentsOf(index)[3] is the password of
    // that call.
    Q_INVOKABLE void doLogin(
        const QString& username, const QString& email, const QString& login, const QString& password)
    {
        record(QStringLiteral("doLogin"), { username, email, login, password });
    }
    // Records username, email, password, referralCode in that order, which differs from doLogin's;
    // a test reading argumentsOf must index by it.
    Q_INVOKABLE void doRegister(
        const QString& username, const QString& email, const QString& password, const QString& referralCode)
    {
        record(QStringLiteral("doRegister"), { username, email, password, referralCode });
    }
    // The actions without arguments record an empty argument list.
    Q_INVOKABLE void doGoogleSignIn() { record(QStringLiteral("doGoogleSignIn")); }
    Q_INVOKABLE void doGoogleSignUp() { record(QStringLiteral("doGoogleSignUp")); }
    Q_INVOKABLE void doAppleSignIn() { record(QStringLiteral("doAppleSignIn")); }
    Q_INVOKABLE void doAppleSignUp() { record(QStringLiteral("doAppleSignUp")); }
    Q_INVOKABLE void doRecoveryPassword(const QString& email)
    {
        record(QStringLiteral("doRecoveryPassword"), { email });
    }
    Q_INVOKABLE void doRestorePassword() { record(QStringLiteral("doRestorePassword")); }
    Q_INVOKABLE void doSubscribe() { record(QStringLiteral("doSubscribe")); }
    Q_INVOKABLE void doManageAccount() { record(QStringLiteral("doManageAccount")); }
    Q_INVOKABLE void startAccountValidation() { record(QStringLiteral("startAccountValidation")); }
    Q_INVOKABLE void doLogout() { record(QStringLiteral("doLogout")); }

    // Defaults describe an unregistered account with no name, subscription, expiry or account
    // link; these properties have no notify signal, so a test sets them before the component that
    // reads them is created.
    bool isRegistered = false;
    QString name;
    bool hasName = false;
    bool hasSubscription = false;
    QString subscriptionName;
    bool hasExpirationDate = false;
    QString expirationDate;
    bool hasAccountURL = false;

signals:
    void accountChanged();
    void loginOrRegistrationSucceed();
    void loginOrRegistrationFailed(const QString& error);
    void accountCheckFailed(const QString& error);
    void forceLogout();
    void logoutSucceed();
    void passwordRecoverySucceed(const QString& message);
    void passwordRecoveryFailed(const QString& error);
};
