#pragma once

#include "models/AccountModel.h"
#include "modules/BaseApplicationModule.h"

#include <QString>

class EventsListModel;
class QTimer;

// Sign-in, registration, password recovery and logout, and what the interface shows about the
// stored account. Every value is read from the store when asked; nothing is cached.
class AccountModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isRegistered READ getIsRegistered NOTIFY accountChanged)
    Q_PROPERTY(QString name READ getName NOTIFY accountChanged)
    Q_PROPERTY(bool hasName READ getHasName NOTIFY accountChanged)
    Q_PROPERTY(bool hasSubscription READ getHasSubscription NOTIFY accountChanged)
    Q_PROPERTY(QString subscriptionName READ getSubscriptionName NOTIFY accountChanged)
    Q_PROPERTY(bool hasExpirationDate READ getHasExpirationDate NOTIFY accountChanged)
    Q_PROPERTY(QString expirationDate READ getExpirationDate NOTIFY accountChanged)
    Q_PROPERTY(bool hasAccountURL READ getHasAccountURL NOTIFY accountChanged)

public:
    static constexpr int updateInterval = 3600000;

    AccountModule(
        NetworkManager* networkManager, SettingsManager* settingsManager, EventsListModel* events, QObject* parent);

    bool getIsRegistered() const;
    QString getName() const;
    bool getHasName() const;
    bool getHasSubscription() const;
    QString getSubscriptionName() const;
    bool getHasExpirationDate() const;
    // Local time, "yyyy-MM-dd HH:mm:ss".
    QString getExpirationDate() const;
    bool getHasAccountURL() const;

    // Only the e-mail and the password are used: accounts are e-mail accounts.
    Q_INVOKABLE void doLogin(
        const QString& username, const QString& email, const QString& login, const QString& password);
    Q_INVOKABLE void doRegister(
        const QString& username, const QString& email, const QString& password, const QString& referralCode);
    Q_INVOKABLE void doGoogleSignIn();
    Q_INVOKABLE void doGoogleSignUp();
    Q_INVOKABLE void doAppleSignIn();
    Q_INVOKABLE void doAppleSignUp();
    Q_INVOKABLE void doRecoveryPassword(const QString& email);
    Q_INVOKABLE void doRestorePassword();
    Q_INVOKABLE void doSubscribe();
    Q_INVOKABLE void doManageAccount();
    // Validates the stored account now; the first valid answer starts the hourly validation.
    Q_INVOKABLE void startAccountValidation();
    // Wipes every piece of per-user state except the review schedule and the ratings.
    Q_INVOKABLE void doLogout();

    void onUserLoggedIn() override;
    void onUserLoggedOut() override;

signals:
    void accountChanged();
    void loginOrRegistrationSucceed();
    void loginOrRegistrationFailed(const QString& error);
    void accountCheckFailed(const QString& error);
    void forceLogout();
    void logoutSucceed();
    void passwordRecoverySucceed(const QString& message);
    void passwordRecoveryFailed(const QString& error);

private:
    template <typename Request> void signIn(Request* request);
    std::optional<AccountModel> emailAccount(const QString& email, const QString& password) const;
    void updateAccount();
    void scheduleUpdate();
    void cancelValidation();
    // The stored subscription record, when the account is online and has one.
    std::optional<AccountSubscriptionModel> subscription() const;
    // A URL of the stored subscription record, else the web site's subscription page.
    void openAccountPage(const std::optional<QString>& url);

    EventsListModel* m_events;
    QTimer* m_updateTimer = nullptr;
};
