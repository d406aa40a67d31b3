#pragma once

#include "models/EventModel.h"

#include <QAbstractListModel>

#include <vector>

// The VPN events shown on the log screen, oldest first, for the whole run.
class EventsListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum EventRoles {
        UidRole = Qt::UserRole + 1, // 257
        TimeRole,
        TitleRole,
        IsErrorRole,
        IsImportantRole,
    };
    Q_ENUM(EventRoles)

    explicit EventsListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // UidRole: quint64; TimeRole: local "hh:mm"; TitleRole: text; IsErrorRole, IsImportantRole: bool.
    // Invalid for a row outside the list or another role.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<EventModel>& events() const { return m_events; }

public slots:
    virtual void message(const QString& title);
    virtual void error(const QString& title);
    // A state that the connection reached.
    virtual void result(const QString& title);
    void clear();

private:
    void append(const QString& title, bool isError, bool isImportant);

    std::vector<EventModel> m_events;
};
