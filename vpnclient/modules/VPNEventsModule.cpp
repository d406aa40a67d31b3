/*
 * Wraps the shared events list model in a QVariant for QML; the module neither reparents nor
 * changes it.
 */
#include "modules/VPNEventsModule.h"

#include "models/EventsListModel.h"

VPNEventsModule::VPNEventsModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, EventsListModel* events, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
    , m_events(events)
{
}

QVariant VPNEventsModule::getVPNEvents() const
{
    return QVariant::fromValue(static_cast<QObject*>(m_events));
}
