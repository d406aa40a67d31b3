/*
 * Sends at most one reply: the first call emits its message, and every later call is ignored.
 */
#include "ipc/InstanceResponder.h"

InstanceResponder::InstanceResponder(QObject* parent)
    : QObject(parent)
{
}

void InstanceResponder::reply(const InstanceReply& reply)
{
    if (m_replied) {
        return;
    }
    m_replied = true;
    emit replied(reply.toMessage());
}
