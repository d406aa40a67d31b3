/*
 * Records a connection's state and error signals as prefixed texts in arrival order. Tests then
 * wait until a given count has arrived.
 */
#include "TextRecorder.h"

#include "ipc/DaemonConnection.h"

#include <QTest>

TextRecorder::TextRecorder(DaemonConnection& connection)
{
    QObject::connect(&connection, &DaemonConnection::applicationState, &connection,
        [this](const QString& text) { m_texts << QStringLiteral("state: ") + text; });
    QObject::connect(&connection, &DaemonConnection::applicationError, &connection,
        [this](const QString& text) { m_texts << QStringLiteral("error: ") + text; });
}

// The event loop runs while waiting, so queued signals can arrive. Returns false if fewer than
// count texts come within five seconds.
bool TextRecorder::waitFor(int count) const
{
    return QTest::qWaitFor([this, count] { return m_texts.size() >= count; }, 5000);
}
