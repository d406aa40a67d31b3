#include "LogCapture.h"

#include "core/LoggerManager.h"

#include <QFile>

LogCapture::LogCapture()
{
    if (auto* logger = LoggerManager::instance()) {
        m_path = logger->logFileName();
        m_offset = QFile(m_path).size();
    }
}

QString LogCapture::text() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(m_offset)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QStringList LogCapture::lines() const
{
    return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList LogCapture::linesContaining(const QString& needle) const
{
    return lines().filter(needle);
}
