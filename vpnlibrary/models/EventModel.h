#pragma once

#include "models/TimePoint.h"

#include <QString>

// One entry of the VPN event log. Lives only in memory for the run.
class EventModel {
public:
    EventModel(quint64 uid, TimePoint time, const QString& title, bool isError, bool isImportant);

    quint64 getUid() const { return m_uid; }
    TimePoint getTime() const { return m_time; }
    const QString& getTitle() const { return m_title; }
    bool isError() const { return m_isError; }
    // A state the connection reached, as opposed to a step on the way.
    bool isImportant() const { return m_isImportant; }

    bool operator==(const EventModel& other) const;
    bool operator!=(const EventModel& other) const { return !(*this == other); }

private:
    quint64 m_uid;
    TimePoint m_time;
    QString m_title;
    bool m_isError;
    bool m_isImportant;
};
