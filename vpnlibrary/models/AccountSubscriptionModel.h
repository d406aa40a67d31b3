#pragma once

#include "models/TimePoint.h"

#include <QString>
#include <QVariant>

#include <optional>

// The subscription state that the service reported for an online account.
class AccountSubscriptionModel {
public:
    // Empty when there is no subscription and none of the optional values is usable (a text is
    // usable when present and non-empty, the date when present). Present but empty texts are dropped.
    static std::optional<AccountSubscriptionModel> create(bool hasSubscription,
        const std::optional<QString>& subscriptionName, const std::optional<TimePoint>& expirationDate,
        const std::optional<QString>& subscriptionUrl, const std::optional<QString>& accountUrl);

    QVariant serialize() const;
    static std::optional<AccountSubscriptionModel> deserialize(const QVariant& value);

    bool getHasSubscription() const { return m_hasSubscription; }
    const std::optional<QString>& getSubscriptionName() const { return m_subscriptionName; }
    const std::optional<TimePoint>& getExpirationDate() const { return m_expirationDate; }
    const std::optional<QString>& getSubscriptionUrl() const { return m_subscriptionUrl; }
    // Fixed when the record is built: false only for a subscription whose expiration date is
    // present and not earlier than the time of construction. Neither stored nor compared.
    bool isInactive() const { return m_inactive; }
    const std::optional<QString>& getAccountUrl() const { return m_accountUrl; }

    bool operator==(const AccountSubscriptionModel& other) const;
    bool operator!=(const AccountSubscriptionModel& other) const { return !(*this == other); }

private:
    AccountSubscriptionModel(bool hasSubscription, const std::optional<QString>& subscriptionName,
        const std::optional<TimePoint>& expirationDate, const std::optional<QString>& subscriptionUrl,
        const std::optional<QString>& accountUrl);

    static const QString _hasSubscriptionKey;
    static const QString _subscriptionNameKey;
    static const QString _expirationDateKey;
    static const QString _subscriptionUrlKey;
    static const QString _accountUrlKey;

    bool m_hasSubscription;
    std::optional<QString> m_subscriptionName;
    std::optional<TimePoint> m_expirationDate;
    std::optional<QString> m_subscriptionUrl;
    bool m_inactive;
    std::optional<QString> m_accountUrl;
};
