/*
 * Drives the client's controller as the application does, blocking on its signals. signIn runs
 * provisioning, a login with the demo account and a server-list update in that order, all on the
 * shared network manager and settings. startController then builds the controller on the same
 * objects. connect and disconnect use that controller, so they need startController first.
 */
#include "ControllerSession.h"

#include "SignalWait.h"
#include "StandinProcess.h"

#include "requests/LoginRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/UpdateRequest.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Waits up to 20 s for completed or failed; true only when completed fired, so a time-out counts
// as a failure.
bool finish(BaseRequest& request)
{
    QSignalSpy completed(&request, &BaseRequest::completed);
    QSignalSpy failed(&request, &BaseRequest::failed);
    request.execute();
    SignalWait::any({ &completed, &failed }, 20000);
    return !completed.isEmpty();
}

} // namespace

ControllerSession::ControllerSession()
    : m_settings(std::make_unique<SettingsManager>())
{
}

ControllerSession::~ControllerSession() = default;

bool ControllerSession::signIn(QString* problem)
{
    ProvisionRequest provision(&m_network, m_settings.get(), nullptr);
    if (!finish(provision)) {
        *problem = QStringLiteral("the provisioning failed");
        return false;
    }
    const AccountModel demo = *AccountModel::create(*AccountOnlineModel::create(
        *AccountEmailInteractiveModel::create(StandinProcess::demoEmail, StandinProcess::demoPassword), std::nullopt,
        std::nullopt, std::nullopt));
    LoginRequest login(&m_network, m_settings.get(), demo, nullptr);
    QSignalSpy valid(&login, &LoginRequest::accountValid);
    login.execute();
    // Only accountValid is waited for; any other outcome ends as the 20 s time-out.
    if (!valid.wait(20000)) {
        *problem = QStringLiteral("the demo account did not sign in");
        return false;
    }
    UpdateRequest update(&m_network, m_settings.get(), nullptr);
    if (!finish(update) || !m_settings->fetchAvailableConfigurationsListModel()) {
        *problem = QStringLiteral("no server list");
        return false;
    }
    return true;
}

bool ControllerSession::startController(const QString& daemonSuffix, uid_t daemonUid, QString* problem)
{
    m_controller
        = std::make_unique<ClientImpl>(daemonSuffix, daemonUid, &m_network, m_settings.get(), &m_events, nullptr);
    // Polls for up to 15 s until the status is Idle, taken as the controller having reached the
    // daemon.
    if (!QTest::qWaitFor([this] { return m_controller->getStatus() == ClientImpl::Idle; }, 15000)) {
        *problem = QStringLiteral("the controller did not reach the daemon");
        return false;
    }
    return true;
}

double ControllerSession::connect(int timeoutMs)
{
    QEventLoop loop;
    QElapsedTimer timer;
    double seconds = -1;
    const QMetaObject::Connection connected
        = QObject::connect(m_controller.get(), &ClientImpl::vpnConnected, &loop, [&] {
              seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
              loop.quit();
          });
    const QMetaObject::Connection failed
        = QObject::connect(m_controller.get(), &ClientImpl::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    timer.start();
    m_controller->connectToVPN();
    // If vpnConnected fired inside connectToVPN itself, seconds is already set and the loop is
    // skipped; an error or the timer just ends the loop, leaving -1.
    if (seconds < 0) {
        loop.exec();
    }
    QObject::disconnect(connected);
    QObject::disconnect(failed);
    return seconds;
}

bool ControllerSession::disconnect(int timeoutMs)
{
    QSignalSpy disconnected(m_controller.get(), &ClientImpl::vpnDisconnected);
    m_controller->disconnectFromVPN();
    // The signal may come during disconnectFromVPN itself, so the spy is checked before waiting.
    return !disconnected.isEmpty() || disconnected.wait(timeoutMs);
}
