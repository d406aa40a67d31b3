#pragma once

#include "models/AccountFreeModel.h"
#include "models/AccountLoginBasicModel.h"
#include "models/AccountOnlineModel.h"

#include <QVariant>

#include <optional>
#include <variant>

// The signed-in account: one of three kinds.
class AccountModel {
public:
    using Account = std::variant<AccountFreeModel, AccountLoginBasicModel, AccountOnlineModel>;

    // Never empty.
    static std::optional<AccountModel> create(const Account& account);

    // { "account_type": "free" | "login" | "online", "account": the kind's own storage form }
    QVariant serialize() const;
    // Empty for any other "account_type" (letter case included) or an invalid inner record.
    static std::optional<AccountModel> deserialize(const QVariant& value);

    const Account& getAccount() const { return m_account; }

    bool operator==(const AccountModel& other) const { return m_account == other.m_account; }
    bool operator!=(const AccountModel& other) const { return !(*this == other); }

private:
    explicit AccountModel(const Account& account);

    static const QString _accountTypeKey;
    static const QString _accountKey;
    static const QString _freeType;
    static const QString _loginType;
    static const QString _onlineType;

    Account m_account;
};
