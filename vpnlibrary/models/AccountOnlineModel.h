#pragma once

#include "models/AccountAppleInteractiveModel.h"
#include "models/AccountEmailInteractiveModel.h"
#include "models/AccountGoogleInteractiveModel.h"
#include "models/AccountIKEv2Model.h"
#include "models/AccountOpenVPNModel.h"
#include "models/AccountSubscriptionModel.h"
#include "models/AccountUsernameInteractiveModel.h"

#include <QVariant>

#include <optional>
#include <variant>

// An account confirmed by the service: how the user signed in, plus what the service returned.
class AccountOnlineModel {
public:
    // How the user signed in; stored under "account" with the kind named under "type".
    using SignIn = std::variant<AccountEmailInteractiveModel, AccountUsernameInteractiveModel,
        AccountAppleInteractiveModel, AccountGoogleInteractiveModel>;

    // Never empty.
    static std::optional<AccountOnlineModel> create(const SignIn& account,
        const std::optional<AccountSubscriptionModel>& subscription, const std::optional<AccountOpenVPNModel>& openvpn,
        const std::optional<AccountIKEv2Model>& ikev2);

    QVariant serialize() const;
    // Empty for an unknown or invalid sign-in kind; an unreadable subscription or credential
    // record is left out rather than rejecting the account.
    static std::optional<AccountOnlineModel> deserialize(const QVariant& value);

    const SignIn& getAccount() const { return m_account; }
    const std::optional<AccountSubscriptionModel>& getSubscription() const { return m_subscription; }
    const std::optional<AccountOpenVPNModel>& getOpenVPN() const { return m_openvpn; }
    const std::optional<AccountIKEv2Model>& getIKEv2() const { return m_ikev2; }

    bool operator==(const AccountOnlineModel& other) const;
    bool operator!=(const AccountOnlineModel& other) const { return !(*this == other); }

private:
    AccountOnlineModel(const SignIn& account, const std::optional<AccountSubscriptionModel>& subscription,
        const std::optional<AccountOpenVPNModel>& openvpn, const std::optional<AccountIKEv2Model>& ikev2);

    static const QString _typeKey;
    static const QString _accountKey;
    static const QString _subscriptionKey;
    static const QString _openvpnKey;
    static const QString _ikev2Key;
    static const QString _emailType;
    static const QString _usernameType;
    static const QString _appleType;
    static const QString _googleType;

    SignIn m_account;
    std::optional<AccountSubscriptionModel> m_subscription;
    std::optional<AccountOpenVPNModel> m_openvpn;
    std::optional<AccountIKEv2Model> m_ikev2;
};
