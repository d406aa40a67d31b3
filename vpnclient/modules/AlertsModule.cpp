/*
 * Decides when the interface should interrupt the user, and carries out the user's answers.
 * Upgrade signals from the configurations module are forwarded unchanged. The client's
 * vpnInformation supplies the configuration and server being used. ReviewRequest decides on the
 * review prompt; this module relays its showAlert and reports each choice back to it. The rating
 * flow records the connect time, decides on disconnect whether to prompt, and then sends and
 * stores the answer. The upgrade actions disconnect, hand over to the updater or the browser, and
 * quit after a short delay.
 */
#include "modules/AlertsModule.h"

#include "ClientImpl.h"
#include "core/SettingsManager.h"
#include "modules/BrowserLauncher.h"
#include "modules/ConfigurationsModule.h"
#include "requests/ReviewRequest.h"
#include "requests/VPNRatingRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

AlertsModule::AlertsModule(NetworkManager* networkManager, SettingsManager* settingsManager, ClientImpl* client,
    ConfigurationsModule* configurations, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
    , m_client(client)
    , m_review(new ReviewRequest(settingsManager, this))
{
    connect(
        configurations, &ConfigurationsModule::automaticUpdateAvailable, this, &AlertsModule::automaticUpdateAvailable);
    connect(configurations, &ConfigurationsModule::manualUpdateAvailable, this, &AlertsModule::manualUpdateAvailable);
    connect(configurations, &ConfigurationsModule::forceAutomaticUpgrade, this, &AlertsModule::forceAutomaticUpgrade);
    connect(configurations, &ConfigurationsModule::forceManualUpgrade, this, &AlertsModule::forceManualUpgrade);
    // These keep the last reported values; they are not cleared on disconnect, so a later rating
    // uses them.
    connect(m_client, &ClientImpl::vpnInformation, this, [this](const QString& uid, const QString& serverIP) {
        m_configurationID = uid;
        m_serverIP = serverIP;
    });
    connect(m_review, &ReviewRequest::showAlert, this, &AlertsModule::showReviewAlert);
}

void AlertsModule::doReviewNow()
{
    m_review->reviewUsed();
    BrowserLauncher::open(BrowserLauncher::websitePage(QStringLiteral("/review")));
}

void AlertsModule::doReviewLater()
{
    m_review->laterUsed();
}

void AlertsModule::doReviewNever()
{
    m_review->neverUsed();
}

void AlertsModule::onVPNConnected()
{
    // ReviewRequest re-checks on every connect whether to show the review prompt.
    m_review->checkState();
    // Start time for the minimum-duration check on disconnect.
    m_connectedSince = currentTimePoint();
}

void AlertsModule::onVPNDisconnected()
{
    checkForVPNRating(currentTimePoint());
}

void AlertsModule::checkForVPNRating(TimePoint now)
{
    // No prompt until the client has reported a configuration.
    if (m_configurationID.isEmpty()) {
        return;
    }
    // A difference of exactly ratingMinimumDuration is still skipped, because the test is
    // less-than-or-equal.
    if ((now - m_connectedSince).count() <= ratingMinimumDuration) {
        return;
    }
    std::optional<VPNRatingsListModel> stored = m_settingsManager->fetchVPNRatingsListModel();
    VPNRatingsListModel::Ratings ratings = stored ? stored->getRatings() : VPNRatingsListModel::Ratings();
    // Skips a configuration checked less than ratingRepeatInterval ago; 30 * 24 * 3600 = 2592000
    // seconds, which is 30 days. For example, a check on day 0 suppresses prompts through day 30,
    // and a disconnect on day 31 prompts again.
    if (const auto found = ratings.constFind(m_configurationID);
        found != ratings.constEnd() && (found->getCheckDate() + std::chrono::seconds(ratingRepeatInterval)) >= now) {
        return;
    }
    // Records this prompt with the answer fields empty and replaces any older record for the
    // configuration, so the 30 days count from now. The alert shows even if the record cannot be
    // created.
    if (const std::optional<VPNRatingModel> rating
        = VPNRatingModel::create(m_configurationID, m_serverIP, now, std::nullopt, std::nullopt, std::nullopt)) {
        ratings.insert(m_configurationID, *rating);
        m_settingsManager->storeVPNRatingsListModel(VPNRatingsListModel::create(ratings));
    }
    emit showVPNRatingAlert();
}

void AlertsModule::doVPNRatingResult(bool isGood, const QString& message)
{
    // The rating needs both the configuration and the server address.
    if (m_configurationID.isEmpty() || m_serverIP.isEmpty()) {
        return;
    }
    // The request sends 1 for good and 0 for bad, deletes itself on either outcome, and is not
    // waited for.
    auto* request = new VPNRatingRequest(
        m_networkManager, m_settingsManager, m_configurationID, m_serverIP, isGood ? 1 : 0, message, this);
    connect(request, &BaseRequest::completed, request, &QObject::deleteLater);
    connect(request, &BaseRequest::failed, request, &QObject::deleteLater);
    request->execute();

    const TimePoint now = currentTimePoint();
    const std::optional<VPNRatingsListModel> stored = m_settingsManager->fetchVPNRatingsListModel();
    VPNRatingsListModel::Ratings ratings = stored ? stored->getRatings() : VPNRatingsListModel::Ratings();
    // The stored record sets both its check and answer times to now. The sent alert shows whatever
    // the request's outcome.
    if (const std::optional<VPNRatingModel> rating
        = VPNRatingModel::create(m_configurationID, m_serverIP, now, now, isGood, message)) {
        ratings.insert(m_configurationID, *rating);
        m_settingsManager->storeVPNRatingsListModel(VPNRatingsListModel::create(ratings));
    }
    emit showVPNRatingSentAlert();
}

QString AlertsModule::updaterProgram()
{
    // Builds the path from the application directory, a parent-directory step and "uninstall",
    // joined with the platform separator.
    return QCoreApplication::applicationDirPath() + QDir::separator() + QStringLiteral("..") + QDir::separator()
        + QStringLiteral("uninstall");
}

void AlertsModule::disconnectIfActive()
{
    const ClientImpl::Status status = m_client->getStatus();
    // Every status other than Unavailable and Idle counts as active.
    if (status != ClientImpl::Status::Unavailable && status != ClientImpl::Status::Idle) {
        m_client->disconnectFromVPN();
    }
}

void AlertsModule::quitSoon()
{
    // Gives the disconnect and the hand-over to the browser or updater time to go out.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("quitTimer"));
    timer->setSingleShot(true);
    timer->setInterval(quitDelay);
    // Single-shot, so the application quits once, quitDelay (250 ms) after this call.
    connect(timer, &QTimer::timeout, QCoreApplication::instance(), &QCoreApplication::quit);
    timer->start();
}

void AlertsModule::doAutomaticUpgrade()
{
    disconnectIfActive();
    // startDetached lets the updater keep running after this process quits.
    QProcess::startDetached(updaterProgram(), { QStringLiteral("--updater") });
    quitSoon();
}

void AlertsModule::doManualUpgrade(const QString& url)
{
    disconnectIfActive();
    // A URL that BrowserLauncher refuses is not opened, but the application still quits.
    BrowserLauncher::open(url);
    quitSoon();
}

void AlertsModule::doQuitApplication()
{
    // Quits at once, with no disconnect and no delay.
    QCoreApplication::quit();
}
