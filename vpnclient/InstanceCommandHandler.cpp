#include "InstanceCommandHandler.h"

#include "core/SettingsManager.h"
#include "ipc/InstanceRequest.h"
#include "ipc/InstanceResponder.h"
#include "modules/ConfigurationsModule.h"
#include "modules/VPNModule.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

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
    default:
        break;
    }
}

InstanceReply InstanceCommandHandler::status() const
{
    if (!m_settings->fetchAccountModel()) {
        return InstanceReply(InstanceReply::Outcome::Done, tr("Not signed in"), false);
    }
    const ClientImpl::Status status = m_client->getStatus();
    return InstanceReply(InstanceReply::Outcome::Done, VPNModule::statusText(status, m_client->getConfigurationName()),
        status == ClientImpl::Status::Connected);
}

std::optional<QString> InstanceCommandHandler::selectedUid() const
{
    const QVariantMap selected = m_configurations->getSelected().toMap();
    return selected.isEmpty() ? std::nullopt : std::optional<QString>(selected.value(QStringLiteral("uid")).toString());
}

InstanceReply InstanceCommandHandler::servers() const
{
    std::vector<InstanceReply::Server> list;
    const std::optional<QString> selected = selectedUid();
    if (const std::optional<AvailableConfigurationsListModel> available
        = m_settings->fetchAvailableConfigurationsListModel()) {
        for (const ConfigurationModel& configuration : available->getConfigurations()) {
            list.push_back({ configuration.getName(), selected && configuration.getUid() == *selected });
        }
    }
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
        if (selectedUid() != target->getUid()) {
            m_configurations->doSelect(target->getUid());
        }
    } else if (available) {
        if (const std::optional<QString> uid = selectedUid()) {
            target = available->find(*uid);
        }
    }
    if (!target) {
        responder->reply(InstanceReply(InstanceReply::Outcome::Failed, tr("There is no server to connect to"), false));
        return;
    }

    const QString name = target->getName();
    if (m_client->getStatus() == ClientImpl::Status::Connected && m_client->getConfigurationName() == name) {
        responder->reply(status());
        return;
    }

    // Follows the controller until the connection to `name` is up or has failed. Everything below
    // lives on the responder, so it ends when the reply is sent or the sender has gone.
    const QPointer<InstanceResponder> guard(responder);
    auto started = std::make_shared<bool>(false);
    auto progressed = std::make_shared<bool>(false);
    auto fail = [this, guard](const QString& text) {
        if (guard) {
            guard->reply(InstanceReply(
                InstanceReply::Outcome::Failed, text, m_client->getStatus() == ClientImpl::Status::Connected));
        }
    };
    // The chain passes through Idle between its steps (the account check, the connect request, the
    // daemon): only an Idle that lasts ends the attempt.
    auto* settled = new QTimer(responder);
    settled->setSingleShot(true);
    settled->setInterval(settleTimeMs);
    connect(settled, &QTimer::timeout, responder,
        [fail, name] { fail(VPNModule::statusText(ClientImpl::Status::Idle, name)); });
    auto step = [this, guard, name, started, progressed, settled](ClientImpl::Status status) {
        if (!guard) {
            return;
        }
        if (!*started) {
            const bool onTarget = (status == ClientImpl::Status::Connecting || status == ClientImpl::Status::Connected)
                && m_client->getConfigurationName() == name;
            if (status == ClientImpl::Status::Idle) {
                // Settled and free: connect now. A client that has just started waits here for
                // the daemon's greeting, its first status.
                *started = true;
                m_client->connectToVPN();
                return;
            }
            if (!onTarget) {
                if (status == ClientImpl::Status::Connecting || status == ClientImpl::Status::Connected) {
                    // Another server is on: leave it first, as the Home screen's button would.
                    m_client->disconnectFromVPN();
                }
                return;
            }
            // Already on its way there (the automatic reconnection of a client that has just
            // started): follow it.
            *started = true;
        }
        if (status == ClientImpl::Status::Connected) {
            guard->reply(this->status());
        } else if (isActive(status)) {
            *progressed = true;
            settled->stop();
        } else if (*progressed) {
            settled->start();
        }
    };
    connect(m_client, &ClientImpl::statusChanged, responder, step);
    connect(m_client, &ClientImpl::errorOccurred, responder, [started, fail](const QString& error) {
        if (*started) {
            fail(error);
        }
    });
    connect(m_client, &ClientImpl::showCustomError, responder,
        [started, fail](const QString& title, const QString& message) {
            if (*started) {
                fail(message.isEmpty() ? title : message);
            }
        });
    QTimer::singleShot(connectTimeoutMs, responder,
        [fail, name] { fail(tr("The connection to %1 did not come up in time").arg(name)); });
    step(m_client->getStatus());
}

void InstanceCommandHandler::disconnectFrom(InstanceResponder* responder)
{
    if (!isActive(m_client->getStatus())) {
        responder->reply(status());
        return;
    }
    const QPointer<InstanceResponder> guard(responder);
    connect(m_client, &ClientImpl::statusChanged, responder, [this, guard](ClientImpl::Status status) {
        if (guard && !isActive(status)) {
            guard->reply(this->status());
        }
    });
    QTimer::singleShot(disconnectTimeoutMs, responder, [this, guard] {
        if (guard) {
            guard->reply(InstanceReply(InstanceReply::Outcome::Failed, tr("The connection did not end in time"),
                m_client->getStatus() == ClientImpl::Status::Connected));
        }
    });
    m_client->disconnectFromVPN();
}
