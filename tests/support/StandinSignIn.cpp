#include "StandinSignIn.h"

#include "SignalWait.h"
#include "StandinProcess.h"

#include "core/SettingsManager.h"
#include "network/NetworkManager.h"
#include "requests/LoginRequest.h"
#include "requests/ProvisionRequest.h"
#include "requests/UpdateRequest.h"

#include <QSignalSpy>

namespace {

constexpr int requestTimeoutMs = 20000;

// The spies exist before execute, so a signal raised during it still counts; true only when
// completed, not failed, arrived within the limit.
bool completes(BaseRequest* request)
{
    QSignalSpy completed(request, &BaseRequest::completed);
    QSignalSpy failed(request, &BaseRequest::failed);
    request->execute();
    return SignalWait::any({ &completed, &failed }, requestTimeoutMs) && !completed.isEmpty();
}

} // namespace

QStringList StandinSignIn::signIn(QString* error)
{
    NetworkManager network;
    SettingsManager settings;
    ProvisionRequest provision(&network, &settings, nullptr);
    if (!completes(&provision)) {
        *error = QStringLiteral("device provisioning at the stand-in failed");
        return {};
    }
    const AccountModel account = *AccountModel::create(*AccountOnlineModel::create(
        *AccountEmailInteractiveModel::create(StandinProcess::demoEmail, StandinProcess::demoPassword), std::nullopt,
        std::nullopt, std::nullopt));
    LoginRequest login(&network, &settings, account, nullptr);
    // Login is judged by accountValid rather than by completed.
    QSignalSpy valid(&login, &BaseAccountRequest::accountValid);
    login.execute();
    if (!valid.wait(requestTimeoutMs)) {
        *error = QStringLiteral("the demo account's login at the stand-in failed");
        return {};
    }
    UpdateRequest update(&network, &settings, nullptr);
    if (!completes(&update)) {
        *error = QStringLiteral("the server list from the stand-in did not come");
        return {};
    }
    QStringList servers;
    if (const std::optional<AvailableConfigurationsListModel> available
        = settings.fetchAvailableConfigurationsListModel()) {
        for (const ConfigurationModel& configuration : available->getConfigurations()) {
            servers.append(configuration.getName());
        }
    }
    // Written out before returning, so a process started later with the same settings file reads
    // them.
    settings.sync();
    // An empty list still comes back with error set, as on the earlier failures.
    if (servers.isEmpty()) {
        *error = QStringLiteral("the stand-in offers no servers");
    }
    return servers;
}
