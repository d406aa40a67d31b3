/*
 * Holds the subscription facts reported for an online account and converts them to and from a
 * QVariantMap keyed by the five names below. create is the only way to build a record: it drops
 * empty texts and refuses a record with nothing usable. deserialize passes what it reads back
 * through create, so stored data meets the same rules. The inactive state is computed once in the
 * constructor from the current time, and serialize never writes it.
 */
#include "models/AccountSubscriptionModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

// Map keys shared by serialize and deserialize; renaming one stops deserialize from finding values
// stored under the old name.
const QString AccountSubscriptionModel::_hasSubscriptionKey = QStringLiteral("has_subscription");
const QString AccountSubscriptionModel::_subscriptionNameKey = QStringLiteral("subscription_name");
const QString AccountSubscriptionModel::_expirationDateKey = QStringLiteral("expiration_date");
const QString AccountSubscriptionModel::_subscriptionUrlKey = QStringLiteral("subscription_url");
const QString AccountSubscriptionModel::_accountUrlKey = QStringLiteral("account_url");

AccountSubscriptionModel::AccountSubscriptionModel(bool hasSubscription, const std::optional<QString>& subscriptionName,
    const std::optional<TimePoint>& expirationDate, const std::optional<QString>& subscriptionUrl,
    const std::optional<QString>& accountUrl)
    : m_hasSubscription(hasSubscription)
    , m_subscriptionName(subscriptionName)
    , m_expirationDate(expirationDate)
    , m_subscriptionUrl(subscriptionUrl)
    , m_inactive(!(hasSubscription && expirationDate && *expirationDate >= currentTimePoint()))
    , m_accountUrl(accountUrl)
{
}

std::optional<AccountSubscriptionModel> AccountSubscriptionModel::create(bool hasSubscription,
    const std::optional<QString>& subscriptionName, const std::optional<TimePoint>& expirationDate,
    const std::optional<QString>& subscriptionUrl, const std::optional<QString>& accountUrl)
{
    const auto name = StorageForm::nonEmpty(subscriptionName);
    const auto subscriptionLink = StorageForm::nonEmpty(subscriptionUrl);
    const auto accountLink = StorageForm::nonEmpty(accountUrl);
    // Checked after empty texts are dropped. With hasSubscription false, a name of "" and nothing
    // else, there is no record; hasSubscription true alone is enough for one.
    if (!hasSubscription && !name && !expirationDate && !subscriptionLink && !accountLink) {
        return std::nullopt;
    }
    return AccountSubscriptionModel(hasSubscription, name, expirationDate, subscriptionLink, accountLink);
}

QVariant AccountSubscriptionModel::serialize() const
{
    // has_subscription is always written, even when false.
    QVariantMap map { { _hasSubscriptionKey, m_hasSubscription } };
    StorageForm::insertOptional(map, _subscriptionNameKey, m_subscriptionName);
    if (m_expirationDate) {
        map.insert(_expirationDateKey, StorageForm::localTimeToText(*m_expirationDate));
    }
    StorageForm::insertOptional(map, _subscriptionUrlKey, m_subscriptionUrl);
    StorageForm::insertOptional(map, _accountUrlKey, m_accountUrl);
    return map;
}

std::optional<AccountSubscriptionModel> AccountSubscriptionModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_hasSubscriptionKey).toBool(), StorageForm::optionalString(map, _subscriptionNameKey),
        StorageForm::timeFromText(map.value(_expirationDateKey).toString()),
        StorageForm::optionalString(map, _subscriptionUrlKey), StorageForm::optionalString(map, _accountUrlKey));
}

bool AccountSubscriptionModel::operator==(const AccountSubscriptionModel& other) const
{
    return m_hasSubscription == other.m_hasSubscription && m_subscriptionName == other.m_subscriptionName
        && m_expirationDate == other.m_expirationDate && m_subscriptionUrl == other.m_subscriptionUrl
        && m_accountUrl == other.m_accountUrl;
}
