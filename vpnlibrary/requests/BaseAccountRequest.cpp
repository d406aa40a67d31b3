/*
 * Validates an account with the service and stores the result. execute either sends the sign-in
 * parameters through post, or skips the network for accounts that are not online. The reply comes
 * back through onRequestSucceed or onRequestFailed. The success path checks the reply's "errors"
 * list, confirms the returned identity, rebuilds the account from the subscription and credential
 * blocks, stores it and then stores the usage limits. Every outcome is announced through
 * postponeEmit, so listeners hear of it only after the settings have been written.
 */
#include "requests/BaseAccountRequest.h"

#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "models/StorageForm.h"
#include "requests/AccountIKEv2CredentialsResponse.h"
#include "requests/AccountOpenVPNCredentialsResponse.h"
#include "requests/BaseErrorResponse.h"
#include "requests/Overloaded.h"
#include "requests/ReplyDateTime.h"

namespace {

// Used both to test whether the reply has a subscription block and to read that block.
const QString subscriptionKey = QStringLiteral("subscription");

} // namespace

BaseAccountRequest::BaseAccountRequest(NetworkManager* manager, SettingsManager* settings, const QUrl& url,
    const QString& name, const AccountModel& account, QObject* parent)
    : BaseRequest(manager, settings, url, name, parent)
    , m_account(account)
{
}

void BaseAccountRequest::setReferralCode(const QString& referralCode)
{
    m_referralCode = referralCode;
}

void BaseAccountRequest::execute()
{
    // Only online accounts have credentials to send; any other kind is stored as it is and
    // reported valid without network traffic.
    const auto* online = std::get_if<AccountOnlineModel>(&m_account.getAccount());
    if (!online) {
        saveAndNotify(m_account);
        return;
    }
    post(signInParameters(*online));
}

BaseRequest::StringMap BaseAccountRequest::credentialParameters(const AccountOnlineModel::SignIn& signIn)
{
    StringMap params;
    std::visit(Overloaded { [&](const AccountEmailInteractiveModel& email) {
                               params.insert(QStringLiteral("emailaddress"), email.getEmail());
                               params.insert(QStringLiteral("password"), email.getPassword());
                           },
                   [&](const AccountUsernameInteractiveModel& user) {
                       params.insert(QStringLiteral("username"), user.getUsername());
                       params.insert(QStringLiteral("password"), user.getPassword());
                   },
                   [&](const AccountAppleInteractiveModel& apple) {
                       params.insert(QStringLiteral("apple_id_token"), apple.getIdToken());
                   },
                   [&](const AccountGoogleInteractiveModel& google) {
                       params.insert(QStringLiteral("google_id_token"), google.getIdToken());
                   } },
        signIn);
    return params;
}

BaseRequest::StringMap BaseAccountRequest::signInParameters(const AccountOnlineModel& online) const
{
    StringMap params = credentialParameters(online.getAccount());
    // A user-name registration also carries the optional e-mail address and the referral code;
    // an e-mail sign-in carries the referral code whatever the endpoint.
    bool sendsReferral = std::holds_alternative<AccountEmailInteractiveModel>(online.getAccount());
    if (const auto* user = std::get_if<AccountUsernameInteractiveModel>(&online.getAccount())) {
        // The endpoint is recognised by comparing the URL with the "/register" address. The same
        // user-name sign-in sent to "/account" therefore carries neither the e-mail address nor
        // the referral code.
        if (m_url == endpoint(ServiceUrls::accountApi(), QStringLiteral("/register"))) {
            if (user->getEmail()) {
                params.insert(QStringLiteral("emailaddress"), *user->getEmail());
            }
            sendsReferral = true;
        }
    }
    // An empty referral code is never sent, even for a sign-in kind that would carry one.
    if (sendsReferral && !m_referralCode.isEmpty()) {
        params.insert(QStringLiteral("referral"), m_referralCode);
    }
    return params;
}

void BaseAccountRequest::onRequestFailed(const QString& /*error*/)
{
    // The network error text is dropped, and listeners always get this fixed message instead.
    const QString text = tr("Cannot validate the account");
    // The text is captured by value because the emit runs later, after this slot has returned.
    postponeEmit([this, text] { emit networkError(text); });
}

void BaseAccountRequest::onRequestSucceed(const QVariantMap& map)
{
    // A reply with a non-empty "errors" list is rejected with the service's own messages before
    // anything else is read. An empty list counts as no errors.
    if (const auto errors = BaseErrorResponse::messagesText(map)) {
        const QString text = *errors;
        postponeEmit([this, text] { emit accountInvalid(text); });
        return;
    }

    const auto* stored = std::get_if<AccountOnlineModel>(&m_account.getAccount());
    // An account that is not online is stored unchanged, just as execute does.
    if (!stored) {
        saveAndNotify(m_account);
        return;
    }

    // The service must confirm the identity that signed in; it may return it in another letter case.
    std::optional<AccountOnlineModel::SignIn> signIn = std::visit(
        Overloaded { [&](const AccountEmailInteractiveModel& email) -> std::optional<AccountOnlineModel::SignIn> {
                        const QString returned = map.value(QStringLiteral("emailaddress")).toString();
                        if (returned.compare(email.getEmail(), Qt::CaseInsensitive) != 0) {
                            return std::nullopt;
                        }
                        const auto rebuilt = AccountEmailInteractiveModel::create(returned, email.getPassword());
                        // A rebuilt model can still fail the model's own checks, and that counts
                        // as a mismatch too.
                        return rebuilt ? std::optional<AccountOnlineModel::SignIn>(*rebuilt) : std::nullopt;
                    },
            [&](const AccountUsernameInteractiveModel& user) -> std::optional<AccountOnlineModel::SignIn> {
                const QString returned = map.value(QStringLiteral("username")).toString();
                // Example: a user signed in as "User1" and a reply of "user1" passes, and the
                // account is rebuilt with "user1". A different name, or a missing one that reads
                // as an empty string, leaves signIn empty.
                if (returned.compare(user.getUsername(), Qt::CaseInsensitive) != 0) {
                    return std::nullopt;
                }
                const auto rebuilt
                    = AccountUsernameInteractiveModel::create(returned, user.getEmail(), user.getPassword());
                return rebuilt ? std::optional<AccountOnlineModel::SignIn>(*rebuilt) : std::nullopt;
            },
            [](const auto& other) -> std::optional<AccountOnlineModel::SignIn> { return other; } },
        stored->getAccount());
    if (!signIn) {
        const QString text = tr("Cannot validate the account");
        postponeEmit([this, text] { emit accountInvalid(text); });
        return;
    }

    // A missing or non-map "subscription" gives an empty map here, so every field below reads as
    // absent. The contains test still tells the model whether the block was sent at all.
    const QVariantMap subscription = map.value(subscriptionKey).toMap();
    const std::optional<AccountSubscriptionModel> subscriptionModel
        = AccountSubscriptionModel::create(map.contains(subscriptionKey),
            StorageForm::nonEmpty(StorageForm::optionalString(subscription, QStringLiteral("name"))),
            ReplyDateTime::parse(subscription.value(QStringLiteral("expiration"))),
            StorageForm::nonEmpty(StorageForm::optionalString(subscription, QStringLiteral("subscribeurl"))),
            StorageForm::nonEmpty(StorageForm::optionalString(subscription, QStringLiteral("memberurl"))));

    // Each block replaces the stored one, so a reply without it clears it.
    const auto online = AccountOnlineModel::create(*signIn, subscriptionModel,
        AccountOpenVPNCredentialsResponse::parse(map), AccountIKEv2CredentialsResponse::parse(map));
    // If either create fails, the result is accountInvalid and no partial account is stored.
    const auto account = online ? AccountModel::create(*online) : std::nullopt;
    if (!account) {
        const QString text = tr("Cannot validate the account");
        postponeEmit([this, text] { emit accountInvalid(text); });
        return;
    }
    // The account is stored before the usage limits, and both writes finish before the deferred
    // accountValid is delivered.
    saveAndNotify(*account);
    storeUsageLimits(subscription);
}

void BaseAccountRequest::saveAndNotify(const AccountModel& account)
{
    m_settings->storeAccountModel(account);
    postponeEmit([this] { emit accountValid(); });
}

void BaseAccountRequest::storeUsageLimits(const QVariantMap& subscription)
{
    const quint64 dataLimit = StorageForm::toUInt64(subscription.value(QStringLiteral("datalimit")));
    const quint64 dataUsed = StorageForm::toUInt64(subscription.value(QStringLiteral("datautilized")));
    const quint64 timeLimit = StorageForm::toUInt64(subscription.value(QStringLiteral("timelimit")));
    const quint64 timeUsed = StorageForm::toUInt64(subscription.value(QStringLiteral("timeutilized")));
    // A limit of zero means no entry for that measure. For example, datalimit 10 with datautilized
    // 4 gives an entry of 10 and 4, while a zero time limit leaves time empty. The third argument
    // is always 0 here.
    const auto data = dataLimit != 0 ? VPNStatisticsEntryModel::create(dataLimit, dataUsed, 0) : std::nullopt;
    const auto time = timeLimit != 0 ? VPNStatisticsEntryModel::create(timeLimit, timeUsed, 0) : std::nullopt;
    // Statistics are written on each success, with both entries empty when the reply sets no
    // limits.
    m_settings->storeVPNStatisticsModel(VPNStatisticsModel::create(time, data));
}
