/*
 * Exposes an in-memory event log to Qt views as a flat list model that only grows or is emptied.
 * The message, error and result slots each add one row through append() and differ only in the two
 * flags. clear() removes every row. Both wrap the vector change in the begin/end notifications
 * that views rely on to stay in step with the rows.
 */
#include "models/EventsListModel.h"

#include <QDateTime>

#include <atomic>

namespace {

// Shared by every list of the process and never reset, so an uid is never reused, not even
// after clear().
std::atomic<quint64> lastEventUid { 0 };

} // namespace

EventsListModel::EventsListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int EventsListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children, so views see only top-level rows.
    return parent.isValid() ? 0 : static_cast<int>(m_events.size());
}

QVariant EventsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0
        || static_cast<std::size_t>(index.row()) >= m_events.size()) {
        return {};
    }
    const EventModel& event = m_events[static_cast<std::size_t>(index.row())];
    switch (role) {
    case UidRole:
        return QVariant::fromValue<quint64>(event.getUid());
    case TimeRole:
        // The stored time is turned into seconds since the epoch and formatted in local time as
        // hours and minutes, so two events in the same minute show the same text.
        return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch(event.getTime())).toString(QStringLiteral("hh:mm"));
    case TitleRole:
        return event.getTitle();
    case IsErrorRole:
        return event.isError();
    case IsImportantRole:
        return event.isImportant();
    default:
        return {};
    }
}

QHash<int, QByteArray> EventsListModel::roleNames() const
{
    return {
        { UidRole, QByteArrayLiteral("uid") },
        { TimeRole, QByteArrayLiteral("time") },
        { TitleRole, QByteArrayLiteral("title") },
        { IsErrorRole, QByteArrayLiteral("is_error") },
        { IsImportantRole, QByteArrayLiteral("is_important") },
    };
}

void EventsListModel::message(const QString& title)
{
    append(title, false, false);
}

void EventsListModel::error(const QString& title)
{
    append(title, true, false);
}

void EventsListModel::result(const QString& title)
{
    append(title, false, true);
}

void EventsListModel::clear()
{
    if (m_events.empty()) {
        return;
    }
    // The early return above keeps this call from getting a last row of -1 when the list is empty.
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_events.size()) - 1);
    m_events.clear();
    endRemoveRows();
}

void EventsListModel::append(const QString& title, bool isError, bool isImportant)
{
    const int row = static_cast<int>(m_events.size());
    beginInsertRows(QModelIndex(), row, row);
    // Pre-increment makes the first uid 1, and the shared atomic counter keeps uids distinct
    // across every list.
    m_events.emplace_back(++lastEventUid, currentTimePoint(), title, isError, isImportant);
    endInsertRows();
}
