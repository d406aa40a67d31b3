/*
 * Registers Status so statusChanged can carry it across queued connections.
 */
#include "vpn/BaseVPNLayer.h"

BaseVPNLayer::BaseVPNLayer(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<BaseVPNLayer::Status>();
}
