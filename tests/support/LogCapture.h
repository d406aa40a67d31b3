#pragma once

#include <QString>
#include <QStringList>

// The lines that the process logger writes from construction on, read back from its log file.
class LogCapture {
public:
    LogCapture();

    QString text() const;
    QStringList lines() const;
    // The lines that contain the given text.
    QStringList linesContaining(const QString& needle) const;

private:
    QString m_path;
    qint64 m_offset = 0;
};
