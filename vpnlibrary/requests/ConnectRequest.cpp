#include "requests/ConnectRequest.h"

#include "core/ServiceUrls.h"
#include "requests/ConnectResponseError.h"
#include "requests/Overloaded.h"

ConnectRequest::ConnectRequest(NetworkManager* manager, SettingsManager* settings, const AccountModel& account,
    const ConfigurationModel& configuration, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/connect")),
        QStringLiteral("Connect"), parent)
    , m_account(account)
    , m_configuration(configuration)
{
}

void ConnectRequest::execute()
{
    const auto* online = std::get_if<AccountOnlineModel>(&m_account.getAccount());
    if (!online) {
        requestSucceed();
        return;
    }
    StringMap params { { QStringLiteral("configuration"), m_configuration.getUid() } };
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
        online->getAccount());
    post(params);
}

void ConnectRequest::onRequestSucceed(const QVariantMap& map)
{
    const auto errors = map.constFind(QStringLiteral("errors"));
    if (errors == map.cend() || (errors.value().type() == QVariant::List && errors.value().toList().isEmpty())) {
        requestSucceed();
        return;
    }
    const auto error = ConnectResponseError::firstUsable(map);
    if (!error) {
        requestFailed(tr("Cannot parse server response"));
        return;
    }
    const QString title = error->getTitle();
    const QString message = error->getMessage();
    const QStringList titles = error->actionTitles();
    const QStringList actions = error->actionNames();
    postponeEmit([this, title, message, titles, actions] { emit completedWithError(title, message, titles, actions); });
}
