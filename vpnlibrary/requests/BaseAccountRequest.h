#pragma once

#include "models/AccountModel.h"
#include "network/BaseRequest.h"

// Validates an account with the service: sends its sign-in credentials, checks the reply against
// them and stores the account rebuilt from the reply (subscription, credentials, usage limits).
// Free and basic-login accounts are stored without any network traffic. Exactly one of
// accountValid, accountInvalid and networkError arrives per execution, on a later event-loop turn.
class BaseAccountRequest : public BaseRequest {
    Q_OBJECT

public:
    BaseAccountRequest(NetworkManager* manager, SettingsManager* settings, const QUrl& url, const QString& name,
        const AccountModel& account, QObject* parent);

    void setReferralCode(const QString& referralCode);

    // The sign-in's own credentials as the API takes them: the e-mail address or user name with
    // the password, or the identity token.
    static StringMap credentialParameters(const AccountOnlineModel::SignIn& signIn);

public slots:
    void execute() override;

signals:
    void accountValid();
    void accountInvalid(const QString& error);
    void networkError(const QString& error);

protected slots:
    void onRequestFailed(const QString& error) override;
    void onRequestSucceed(const QVariantMap& map) override;

private:
    // Stores the account and announces it.
    void saveAndNotify(const AccountModel& account);
    void storeUsageLimits(const QVariantMap& subscription);
    StringMap signInParameters(const AccountOnlineModel& online) const;

    const AccountModel m_account;
    QString m_referralCode;
};
