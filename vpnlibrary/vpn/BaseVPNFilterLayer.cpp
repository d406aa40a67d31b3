/*
 * Wraps an inner layer and re-emits each of its signals as this layer's own. Each operation is
 * passed inward. The uid and name come from the entry of the last connect through this layer. The
 * status forwarding is kept in a handle, so a subclass can cut it with stopStatusForwarding and
 * report a status of its own.
 */
#include "vpn/BaseVPNFilterLayer.h"

BaseVPNFilterLayer::BaseVPNFilterLayer(BaseVPNLayer* inner, QObject* parent)
    : BaseVPNLayer(parent)
    , m_inner(inner)
{
    // The handle lets stopStatusForwarding drop this single forwarding while every other signal
    // keeps flowing.
    m_statusForwarding = connect(inner, &BaseVPNLayer::statusChanged, this, &BaseVPNLayer::statusChanged);
    connect(inner, &BaseVPNLayer::applicationState, this, &BaseVPNLayer::applicationState);
    connect(inner, &BaseVPNLayer::applicationError, this, &BaseVPNLayer::applicationError);
    connect(inner, &BaseVPNLayer::vpnMessage, this, &BaseVPNLayer::vpnMessage);
    connect(inner, &BaseVPNLayer::vpnError, this, &BaseVPNLayer::vpnError);
    connect(inner, &BaseVPNLayer::vpnStatistics, this, &BaseVPNLayer::vpnStatistics);
    connect(inner, &BaseVPNLayer::abortConnection, this, &BaseVPNLayer::abortConnection);
}

void BaseVPNFilterLayer::connectToVPN(const AccountModel& account, const ConfigurationModel& configuration)
{
    // Stored before passing inward, so getUid and getName already give the new entry while the
    // inner layers are still working on it.
    storeConfiguration(configuration);
    m_inner->connectToVPN(account, configuration);
}

void BaseVPNFilterLayer::disconnectFromVPN()
{
    m_inner->disconnectFromVPN();
}

void BaseVPNFilterLayer::removeVPN()
{
    m_inner->removeVPN();
}

QString BaseVPNFilterLayer::getUid() const
{
    // Falls back to the inner layer until a connect has passed through here.
    return m_configuration ? m_configuration->getUid() : m_inner->getUid();
}

QString BaseVPNFilterLayer::getName() const
{
    return m_configuration ? m_configuration->getName() : m_inner->getName();
}

BaseVPNLayer::Status BaseVPNFilterLayer::getStatus() const
{
    return m_inner->getStatus();
}

void BaseVPNFilterLayer::storeConfiguration(const ConfigurationModel& configuration)
{
    m_configuration = configuration;
}

void BaseVPNFilterLayer::stopStatusForwarding()
{
    disconnect(m_statusForwarding);
}
