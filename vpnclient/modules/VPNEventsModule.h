#pragma once

#include "modules/BaseApplicationModule.h"

#include <QVariant>

class EventsListModel;

// The list of VPN events shown on the log screen.
class VPNEventsModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(QVariant vpnEvents READ getVPNEvents NOTIFY vpnEventsChanged)

public:
    VPNEventsModule(
        NetworkManager* networkManager, SettingsManager* settingsManager, EventsListModel* events, QObject* parent);

    QVariant getVPNEvents() const;

signals:
    // The list object never changes; its rows announce themselves.
    void vpnEventsChanged();

private:
    EventsListModel* m_events;
};
