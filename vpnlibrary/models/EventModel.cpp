/*
 * Stores one log entry's uid, time, title and two flags as given, with no checks; equality
 * compares all five fields, the uid included.
 */
#include "models/EventModel.h"

EventModel::EventModel(quint64 uid, TimePoint time, const QString& title, bool isError, bool isImportant)
    : m_uid(uid)
    , m_time(time)
    , m_title(title)
    , m_isError(isError)
    , m_isImportant(isImportant)
{
}

bool EventModel::operator==(const EventModel& other) const
{
    return m_uid == other.m_uid && m_time == other.m_time && m_title == other.m_title && m_isError == other.m_isError
        && m_isImportant == other.m_isImportant;
}
