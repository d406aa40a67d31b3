#include "ipc/RefusalLog.h"

RefusalLog::RefusalLog(Writer writer, QObject* parent)
    : QObject(parent)
    , m_writer(std::move(writer))
{
    m_timer.setInterval(ReportIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RefusalLog::reportRepeats);
}

void RefusalLog::refused(const QString& line)
{
    if (!m_written.contains(line)) {
        if (m_written.size() < MaxDistinctLines) {
            m_written.insert(line);
            m_writer(line);
        } else {
            ++m_otherRepeats;
        }
    } else {
        ++m_repeats[line];
    }
    if ((!m_repeats.isEmpty() || m_otherRepeats > 0) && !m_timer.isActive()) {
        m_timer.start();
    }
}

void RefusalLog::reportRepeats()
{
    for (auto it = m_repeats.cbegin(); it != m_repeats.cend(); ++it) {
        m_writer(QStringLiteral("%1 (%2 more in the last minute)").arg(it.key(), QString::number(it.value())));
    }
    if (m_otherRepeats > 0) {
        m_writer(QStringLiteral("%1 more connections refused in the last minute").arg(m_otherRepeats));
    }
    m_repeats.clear();
    m_otherRepeats = 0;
    // Nothing to report means nothing to wake up for.
    m_timer.stop();
}
