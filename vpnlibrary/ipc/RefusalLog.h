#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

// Log lines about refused connections, which any local user can cause as often as they like: each
// distinct line is written once, and its repeats are only counted and reported once a minute, so
// that a loop of connections cannot fill the log.
class RefusalLog : public QObject {
    Q_OBJECT

public:
    using Writer = std::function<void(const QString&)>;

    static constexpr int ReportIntervalMs = 60 * 1000;
    // Distinct lines remembered; the repeats of lines beyond these are counted together.
    static constexpr int MaxDistinctLines = 256;

    RefusalLog(Writer writer, QObject* parent);

    void refused(const QString& line);
    const QTimer& reportTimer() const { return m_timer; }

public slots:
    // Writes the counts gathered since the last report.
    void reportRepeats();

private:
    const Writer m_writer;
    QSet<QString> m_written;
    QMap<QString, int> m_repeats;
    int m_otherRepeats = 0;
    QTimer m_timer;
};
