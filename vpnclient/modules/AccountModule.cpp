/*
 * Backs the interface's account screens: the properties read the stored account model, and the
 * actions start login, registration, recovery and validation requests. Each getter fetches the
 * account from the settings store on every call. The constructor re-emits the store's change
 * signal as accountChanged, so every bound property is read again. Login and registration build an
 * online e-mail account and pass it to signIn, which sends the request's outcome to the module's
 * signals and deletes the request afterwards. Validation repeats hourly after its first valid
 * answer, and logout clears the user's stored state with the account last.
 */
#include "modules/AccountModule.h"

#include "core/LoggerManager.h"
#include "core/SettingsManager.h"
#include "models/EventsListModel.h"
#include "modules/BrowserLauncher.h"
#include "requests/AccountRequest.h"
#include "requests/LoginRequest.h"
#include "requests/Overloaded.h"
#include "requests/PasswordRecoveryRequest.h"
#include "requests/RegistrationRequest.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>

namespace {

// An empty path, as for a platform link without an icon, and a missing file are both skipped. The
// result of the removal is not checked.
void removeFile(const QString& path)
{
    if (!path.isEmpty() && QFile::exists(path)) {
        QFile::remove(path);
    }
}

} // namespace

AccountModule::AccountModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, EventsListModel* events, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
    , m_events(events)
{
    // Every property declares accountChanged as its NOTIFY signal, so this one connection keeps
    // all of them current.
    connect(m_settingsManager, &SettingsManager::accountModelChanged, this, &AccountModule::accountChanged);
}

bool AccountModule::getIsRegistered() const
{
    // Any stored account counts, including a free one, which has no name.
    return m_settingsManager->fetchAccountModel().has_value();
}

QString AccountModule::getName() const
{
    const std::optional<AccountModel> account = m_settingsManager->fetchAccountModel();
    if (!account) {
        return QString();
    }
    // Gives the name shown for each online sign-in kind: the e-mail, the username, or the
    // provider's name for Google and Apple.
    const auto signInName = Overloaded {
        [](const AccountEmailInteractiveModel& model) { return model.getEmail(); },
        [](const AccountUsernameInteractiveModel& model) { return model.getUsername(); },
        [](const AccountGoogleInteractiveModel& model) { return model.getName(); },
        [](const AccountAppleInteractiveModel& model) { return model.getName(); },
    };
    return std::visit(
        Overloaded {
            [](const AccountFreeModel&) { return QString(); },
            [](const AccountLoginBasicModel& model) { return model.getLogin(); },
            [&signInName](const AccountOnlineModel& model) { return std::visit(signInName, model.getAccount()); },
        },
        account->getAccount());
}

bool AccountModule::getHasName() const
{
    // False for a free account and for any sign-in whose name field is empty.
    return !getName().isEmpty();
}

std::optional<AccountSubscriptionModel> AccountModule::subscription() const
{
    const std::optional<AccountModel> account = m_settingsManager->fetchAccountModel();
    if (!account) {
        return std::nullopt;
    }
    // Only online accounts carry a subscription record. get_if gives null for the free and
    // basic-login kinds, so those return nullopt.
    const auto* online = std::get_if<AccountOnlineModel>(&account->getAccount());
    return online ? online->getSubscription() : std::nullopt;
}

bool AccountModule::getHasSubscription() const
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    // A stored record alone is not enough; its own subscription flag must be set too.
    return record && record->getHasSubscription();
}

QString AccountModule::getSubscriptionName() const
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    // An empty string is returned when there is no record and also when the record has no name.
    return record ? record->getSubscriptionName().value_or(QString()) : QString();
}

bool AccountModule::getHasExpirationDate() const
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    return record && record->getExpirationDate().has_value();
}

QString AccountModule::getExpirationDate() const
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    if (!record || !record->getExpirationDate()) {
        return QString();
    }
    // The stored time point is turned into whole seconds and read as UTC. For example, 0 becomes
    // 1970-01-01 00:00:00 UTC. A value QDateTime cannot represent makes the date invalid, which
    // gives an empty string.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch(*record->getExpirationDate()));
    if (!date.isValid()) {
        return QString();
    }
    // Converted to the user's time zone before formatting.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).trimmed();
}

bool AccountModule::getHasAccountURL() const
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    return record && record->getAccountUrl().has_value();
}

std::optional<AccountModel> AccountModule::emailAccount(const QString& email, const QString& password) const
{
    // A nullopt here means the model rejected the e-mail or password. Both callers report that as
    // "Please provide credentials" and send no request.
    const std::optional<AccountEmailInteractiveModel> signIn = AccountEmailInteractiveModel::create(email, password);
    if (!signIn) {
        return std::nullopt;
    }
    // Only the sign-in part is filled; the three other parts are left empty.
    const std::optional<AccountOnlineModel> online
        = AccountOnlineModel::create(*signIn, std::nullopt, std::nullopt, std::nullopt);
    return online ? AccountModel::create(*online) : std::nullopt;
}

template <typename Request> void AccountModule::signIn(Request* request)
{
    // Both failure signals feed the same loginOrRegistrationFailed signal, so the interface cannot
    // tell a rejected account from a network error.
    connect(request, &BaseAccountRequest::accountValid, this, &AccountModule::loginOrRegistrationSucceed);
    connect(request, &BaseAccountRequest::accountInvalid, this, &AccountModule::loginOrRegistrationFailed);
    connect(request, &BaseAccountRequest::networkError, this, &AccountModule::loginOrRegistrationFailed);
    // deleteLater defers destruction to the event loop, so the request outlives the signal it is
    // emitting while the module's handlers run.
    for (auto outcome : { &BaseAccountRequest::accountInvalid, &BaseAccountRequest::networkError }) {
        connect(request, outcome, request, &QObject::deleteLater);
    }
    connect(request, &BaseAccountRequest::accountValid, request, &QObject::deleteLater);
    // All connections are made before execute, so an outcome signalled during execute is not lost.
    request->execute();
}

// The username and login arguments are ignored.
void AccountModule::doLogin(const QString&, const QString& email, const QString&, const QString& password)
{
    const std::optional<AccountModel> account = emailAccount(email, password);
    if (!account) {
        emit loginOrRegistrationFailed(tr("Please provide credentials"));
        return;
    }
    // The request is parented to the module and released by signIn's connections after any
    // outcome.
    signIn(new LoginRequest(m_networkManager, m_settingsManager, *account, this));
}

void AccountModule::doRegister(
    const QString&, const QString& email, const QString& password, const QString& referralCode)
{
    const std::optional<AccountModel> account = emailAccount(email, password);
    if (!account) {
        emit loginOrRegistrationFailed(tr("Please provide credentials"));
        return;
    }
    auto* request = new RegistrationRequest(m_networkManager, m_settingsManager, *account, this);
    // The referral code must be set before signIn calls execute.
    request->setReferralCode(referralCode);
    signIn(request);
}

// Google and Apple sign-in and sign-up send no request; each reports a failure at once.
void AccountModule::doGoogleSignIn()
{
    emit loginOrRegistrationFailed(tr("Cannot use Google Account"));
}

void AccountModule::doGoogleSignUp()
{
    emit loginOrRegistrationFailed(tr("Cannot use Google Account"));
}

void AccountModule::doAppleSignIn()
{
    emit loginOrRegistrationFailed(tr("Cannot use Apple Account"));
}

void AccountModule::doAppleSignUp()
{
    emit loginOrRegistrationFailed(tr("Cannot use Apple Account"));
}

void AccountModule::doRecoveryPassword(const QString& email)
{
    // Recovery uses the generic failed signal rather than the account signals. Both outcomes
    // delete the request.
    auto* request = new PasswordRecoveryRequest(m_networkManager, m_settingsManager, email, this);
    connect(request, &PasswordRecoveryRequest::passwordRecovered, this, &AccountModule::passwordRecoverySucceed);
    connect(request, &BaseRequest::failed, this, &AccountModule::passwordRecoveryFailed);
    connect(request, &PasswordRecoveryRequest::passwordRecovered, request, &QObject::deleteLater);
    connect(request, &BaseRequest::failed, request, &QObject::deleteLater);
    request->execute();
}

void AccountModule::doRestorePassword()
{
    // Password restoring needs no request; it opens the web site's recovery page.
    BrowserLauncher::open(BrowserLauncher::websitePage(QStringLiteral("/recover")));
}

void AccountModule::openAccountPage(const std::optional<QString>& url)
{
    // A URL from the service still passes BrowserLauncher's http/https check. When there is no
    // URL, the web site's subscribe page opens instead.
    if (url) {
        BrowserLauncher::open(*url);
    } else {
        BrowserLauncher::open(BrowserLauncher::websitePage(QStringLiteral("/subscribe")));
    }
}

void AccountModule::doSubscribe()
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    // Subscribing uses the record's subscription URL, while managing uses the account URL. Both
    // fall back to the subscribe page when there is no record or no URL.
    openAccountPage(record ? record->getSubscriptionUrl() : std::nullopt);
}

void AccountModule::doManageAccount()
{
    const std::optional<AccountSubscriptionModel> record = subscription();
    openAccountPage(record ? record->getAccountUrl() : std::nullopt);
}

void AccountModule::startAccountValidation()
{
    // Does nothing when no account is stored.
    updateAccount();
}

void AccountModule::updateAccount()
{
    // The account is read again on each run, so every hourly check validates what is stored now.
    const std::optional<AccountModel> account = m_settingsManager->fetchAccountModel();
    if (!account) {
        return;
    }
    auto* request = new AccountRequest(m_networkManager, m_settingsManager, *account, this);
    // Every valid answer calls scheduleUpdate, but only the first one creates the timer.
    connect(request, &BaseAccountRequest::accountValid, this, &AccountModule::scheduleUpdate);
    // A rejected account is reported and then forces a logout. A network error is only reported,
    // and the account and timer stay.
    connect(request, &BaseAccountRequest::accountInvalid, this, [this](const QString& error) {
        emit accountCheckFailed(error);
        emit forceLogout();
    });
    connect(request, &BaseAccountRequest::networkError, this, &AccountModule::accountCheckFailed);
    // The request is deleted after any of its three outcomes.
    connect(request, &BaseAccountRequest::accountValid, request, &QObject::deleteLater);
    connect(request, &BaseAccountRequest::accountInvalid, request, &QObject::deleteLater);
    connect(request, &BaseAccountRequest::networkError, request, &QObject::deleteLater);
    request->execute();
}

void AccountModule::scheduleUpdate()
{
    // The timer repeats (it is not single-shot), so later valid answers must not start a second
    // one. updateInterval is 3600000 ms, which is one hour.
    if (m_updateTimer) {
        return;
    }
    m_updateTimer = new QTimer(this);
    m_updateTimer->setObjectName(QStringLiteral("accountUpdateTimer"));
    m_updateTimer->setInterval(updateInterval);
    connect(m_updateTimer, &QTimer::timeout, this, &AccountModule::updateAccount);
    m_updateTimer->start();
}

void AccountModule::cancelValidation()
{
    // A validation still under way would store the account again after the logout. The logout may
    // come from inside that request's own signal, so nothing is deleted at once.
    for (AccountRequest* request : findChildren<AccountRequest*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only direct children are searched, and updateAccount parents each of its requests to the
        // module.
        request->cancel();
    }
    // dropTimer nulls m_updateTimer, so after the next login the first valid answer arms a fresh
    // timer.
    dropTimer(m_updateTimer);
}

// Validation is not started here; it starts when startAccountValidation is called.
void AccountModule::onUserLoggedIn()
{
}

void AccountModule::onUserLoggedOut()
{
    // A logout that comes from outside also stops validation.
    cancelValidation();
}

void AccountModule::doLogout()
{
    cancelValidation();
    // Validation is cancelled before anything is cleared, then the events and all logs are
    // removed.
    m_events->clear();
    LoggerManager::removeAllLogs();

    // The banner's image file is removed before its record is cleared, because afterwards its path
    // is no longer known.
    if (const std::optional<BannerModel> banner = m_settingsManager->fetchBannerModel()) {
        removeFile(banner->getImageFile());
    }
    m_settingsManager->storeBannerModel(std::nullopt);

    if (const std::optional<PlatformLinksListModel> links = m_settingsManager->fetchPlatformLinksListModel()) {
        for (const PlatformLinkModel& link : links->getLinks()) {
            // A link without an icon gives an empty path, which removeFile skips.
            removeFile(link.getIconFile().value_or(QString()));
        }
    }
    m_settingsManager->storePlatformLinksListModel(std::nullopt);

    m_settingsManager->storeConfigurationListModel(std::nullopt);
    m_settingsManager->storeNotificationListModel(std::nullopt);
    m_settingsManager->storeVPNStatisticsModel(std::nullopt);
    m_settingsManager->storeSettingsModel(std::nullopt);
    // The account record is cleared last, just before logoutSucceed is emitted.
    m_settingsManager->storeAccountModel(std::nullopt);

    emit logoutSucceed();
}
