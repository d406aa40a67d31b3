#pragma once

#include "ClientImpl.h"

#include <QString>
#include <QStringList>

class EventsListModel;

// What a controller reports, as one sequence of lines in the order it happened: its own signals
// ("status: Connecting", "connected: name", "error: text", ...) and every new entry of the events
// list ("event message: ...", "event result: ...", "event error: ...").
class ControllerRecorder {
public:
    ControllerRecorder(ClientImpl& client, EventsListModel& events);

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    int count(const QString& line) const { return m_lines.count(line); }
    // Runs the event loop until the line has been recorded `times` times.
    bool waitFor(const QString& line, int timeoutMs = 15000, int times = 1) const;
    // The lines that start with one of the prefixes, in order.
    QStringList only(const QStringList& prefixes) const;

    static QString statusLine(ClientImpl::Status status);

private:
    QStringList m_lines;
};
