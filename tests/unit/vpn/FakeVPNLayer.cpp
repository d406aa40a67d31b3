/*
 * Scripted innermost layer for the layer tests: each connect, disconnect and remove is logged as a
 * line in call order, and setStatus emits statusChanged only when the value actually changes.
 */
#include "FakeVPNLayer.h"

FakeVPNLayer::FakeVPNLayer(QObject* parent)
    : BaseVPNLayer(parent)
{
}

void FakeVPNLayer::setStatus(Status status)
{
    // Emitting only on a change means setting the current status again is silent, so recorders see
    // each transition once.
    if (status != m_status) {
        m_status = status;
        emit statusChanged(status);
    }
}

void FakeVPNLayer::connectToVPN(const AccountModel& account, const ConfigurationModel& configuration)
{
    Q_UNUSED(account)
    m_calls << QStringLiteral("connect ") + configuration.getUid();
    switch (m_onConnect) {
    case OnConnect::Record:
        break;
    case OnConnect::Connect:
        setStatus(Connecting);
        break;
    case OnConnect::Refuse:
        emit applicationError(QStringLiteral("refused by the inner layer"));
        break;
    }
}
