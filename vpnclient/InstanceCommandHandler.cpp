/*
 * Turns each instance-channel request into a reply through the given responder. Status, list and
 * local network access reply at once, from stored settings and the controller's present status.
 * Connect and disconnect reply later: from a ConnectAttempt, or from a status handler and a timer.
 * All of these are tied to the responder, so they go when it does. A connect first checks for an
 * account, then takes the named or else the selected configuration and selects it if needed; it
 * skips the attempt when that server is already connected.
 */
#include "InstanceCommandHandler.h"

#include "core/SettingsManager.h"
#include "ipc/InstanceRequest.h"
#include "ipc/InstanceResponder.h"
#include "modules/ConfigurationsModule.h"
#include "modules/SettingsModule.h"
#include "modules/VPNModule.h"

#include <QPointer>
#include <QTimer>

namespace {

// Unavailable and Idle are the two statuses with nothing to end; any other status counts as
// active, so a disconnect has to wait for it to pass.
bool isActive(ClientImpl::Status status)
{
    return status != ClientImpl::Status::Unavailable && status != ClientImpl::Status::Idle;
}

} // namespace

InstanceCommandHandler::InstanceCommandHandler(
    ClientImpl* client, SettingsManager* settings, ConfigurationsModule* configurations, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_settings(settings)
    , m_configurations(configurations)
{
}

void InstanceCommandHandler::handle(const InstanceRequest& request, InstanceResponder* responder)
{
    switch (request.command()) {
    case InstanceRequest::Command::Status:
        responder->reply(status());
        break;
    case InstanceRequest::Command::List:
        responder->reply(servers());
        break;
    case InstanceRequest::Command::Connect:
        connectTo(request.server(), responder);
        break;
    case InstanceRequest::Command::Disconnect:
        disconnectFrom(responder);
        break;
    case InstanceRequest::Command::LocalNetworkAccess:
        // The setting is stored before the reply is built, so the reply reads back the value just
        // stored.
        SettingsModule::storeLocalNetworkAccess(m_settings, request.allowed());
        responder->reply(localNetworkAccess());
        break;
    // A command with no case here gets no reply from this handler.
    default:
        break;
    }
}

InstanceReply InstanceCommandHandler::status() const
{
    // Without a stored account the reply says so and reports not connected, whatever the
    // controller's status is.
    if (!m_settings->fetchAccountModel()) {
        return InstanceReply(InstanceReply::Outcome::Done, tr("Not signed in"), false);
    }
    const ClientImpl::Status status = m_client->getStatus();
    // The connected flag is true only for the Connected status; a connection on its way reports
    // false.
    return InstanceReply(InstanceReply::Outcome::Done, VPNModule::statusText(status, m_client->getConfigurationName()),
        status == ClientImpl::Status::Connected);
}

InstanceReply InstanceCommandHandler::localNetworkAccess() const
{
    // What is stored now, not what was asked: the reply says what holds.
    const std::optional<SettingsModel> settings = m_settings->fetchSettingsModel();
    // No stored settings counts as off.
    const bool allowed = settings && settings->getAllowLocalNetwork();
    return InstanceReply(InstanceReply::Outcome::Done,
        allowed ? tr("Local network access is on") : tr("Local network access is off"),
        m_client->getStatus() == ClientImpl::Status::Connected);
}

std::optional<QString> InstanceCommandHandler::selectedUid() const
{
    // An empty map means nothing is selected; otherwise the string under "uid" is the answer.
    const QVariantMap selected = m_configurations->getSelected().toMap();
    return selected.isEmpty() ? std::nullopt : std::optional<QString>(selected.value(QStringLiteral("uid")).toString());
}

InstanceReply InstanceCommandHandler::servers() const
{
    // Each stored configuration is listed by name and flagged when its uid equals the selected
    // one; with no stored list the list stays empty, but the reply still carries the status.
    std::vector<InstanceReply::Server> list;
    const std::optional<QString> selected = selectedUid();
    if (const std::optional<AvailableConfigurationsListModel> available
        = m_settings->fetchAvailableConfigurationsListModel()) {
        for (const ConfigurationModel& configuration : available->getConfigurations()) {
            list.push_back({ configuration.getName(), selected && configuration.getUid() == *selected });
        }
    }
    // Text and connected flag come from status(), so a signed-out user gets "Not signed in" along
    // with the list.
    const InstanceReply current = status();
    return InstanceReply(InstanceReply::Outcome::Done, current.text(), current.isConnected(), std::move(list));
}

void InstanceCommandHandler::connectTo(const QString& server, InstanceResponder* responder)
{
    if (!m_settings->fetchAccountModel()) {
        responder->reply(InstanceReply(InstanceReply::Outcome::Failed, tr("Sign in to Lumenharbor first"), false));
        return;
    }
    const std::optional<AvailableConfigurationsListModel> available
        = m_settings->fetchAvailableConfigurationsListModel();
    std::optional<ConfigurationModel> target;
    // A given name is matched without regard to case and the first match wins, so "frankfurt"
    // picks "Frankfurt".
    if (available && !server.isEmpty()) {
        for (const ConfigurationModel& configuration : available->getConfigurations()) {
            if (configuration.getName().compare(server, Qt::CaseInsensitive) == 0) {
                target = configuration;
                break;
            }
        }
        if (!target) {
            responder->reply(InstanceReply(
                InstanceReply::Outcome::UnknownServer, tr("There is no server named \"%1\"").arg(server), false));
            return;
        }
        // The selection changes only when the target differs from it, so asking for the selected
        // server leaves the selection alone.
        if (selectedUid() != target->getUid()) {
            m_configurations->doSelect(target->getUid());
        }
    } else if (available) {
        if (const std::optional<QString> uid = selectedUid()) {
            target = available->find(*uid);
        }
    }
    // Reached with no stored list, or with no name and no configuration found for the selection.
    if (!target) {
        responder->reply(InstanceReply(InstanceReply::Outcome::Failed, tr("There is no server to connect to"), false));
        return;
    }

    const QString name = target->getName();
    // The target is already connected, compared by name: the present status is the reply and no
    // attempt is made.
    if (m_client->getStatus() == ClientImpl::Status::Connected && m_client->getConfigurationName() == name) {
        responder->reply(status());
        return;
    }

    // The attempt lives on the responder, so it ends when the reply is sent or the sender has gone.
    auto* attempt = new ConnectAttempt(m_client, name, responder);
    // The responder is the context of both handlers, so neither runs once it is gone; a failure
    // reports whether some connection is up at that moment.
    connect(attempt, &ConnectAttempt::succeeded, responder, [this, responder] { responder->reply(status()); });
    connect(attempt, &ConnectAttempt::failed, responder, [this, responder](const QString& reason) {
        responder->reply(InstanceReply(
            InstanceReply::Outcome::Failed, reason, m_client->getStatus() == ClientImpl::Status::Connected));
    });
    // Started only after both signals are connected, so that an outcome reached within start()
    // still reaches the responder.
    attempt->start();
}

void InstanceCommandHandler::disconnectFrom(InstanceResponder* responder)
{
    // There is nothing active to end, so the present status is the reply at once.
    if (!isActive(m_client->getStatus())) {
        responder->reply(status());
        return;
    }
    // The guard turns null once the responder is destroyed, and both handlers below check it
    // before replying.
    const QPointer<InstanceResponder> guard(responder);
    connect(m_client, &ClientImpl::statusChanged, responder, [this, guard](ClientImpl::Status status) {
        // The first status change to Unavailable or Idle ends the wait with the status reply.
        if (guard && !isActive(status)) {
            guard->reply(this->status());
        }
    });
    // If no such status change comes within disconnectTimeoutMs, the reply is a failure, carrying
    // the connected flag as it stands then.
    QTimer::singleShot(disconnectTimeoutMs, responder, [this, guard] {
        if (guard) {
            guard->reply(InstanceReply(InstanceReply::Outcome::Failed, tr("The connection did not end in time"),
                m_client->getStatus() == ClientImpl::Status::Connected));
        }
    });
    // The disconnect is asked for only after both handlers are in place, so a status change during
    // this call is still heard.
    m_client->disconnectFromVPN();
}
