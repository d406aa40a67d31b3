/*
 * Turns every signal of one layer into a text line in a single list, so a test can compare the
 * whole order of events with one equality. Each connection uses the layer as its context and
 * captures this, so the recorder must not be destroyed while the layer can still emit.
 */
#include "LayerRecorder.h"

#include <QMetaEnum>
#include <QTest>

LayerRecorder::LayerRecorder(BaseVPNLayer& layer)
{
    QObject::connect(&layer, &BaseVPNLayer::statusChanged, &layer,
        [this](BaseVPNLayer::Status status) { m_lines << statusLine(status); });
    QObject::connect(&layer, &BaseVPNLayer::applicationState, &layer,
        [this](const QString& text) { m_lines << QStringLiteral("state: ") + text; });
    QObject::connect(&layer, &BaseVPNLayer::applicationError, &layer,
        [this](const QString& text) { m_lines << QStringLiteral("error: ") + text; });
    QObject::connect(&layer, &BaseVPNLayer::vpnMessage, &layer,
        [this](const QString& text) { m_lines << QStringLiteral("message: ") + text; });
    QObject::connect(&layer, &BaseVPNLayer::vpnError, &layer, [this](const QString& text, bool isAuth) {
        m_lines << QStringLiteral("vpn error: ") + text + (isAuth ? QStringLiteral(" (auth)") : QString());
    });
    QObject::connect(&layer, &BaseVPNLayer::vpnStatistics, &layer, [this](qulonglong recv, qulonglong sent) {
        m_lines << QStringLiteral("statistics: %1/%2").arg(recv).arg(sent);
    });
    QObject::connect(&layer, &BaseVPNLayer::abortConnection, &layer, [this] { m_lines << QStringLiteral("abort"); });
}

bool LayerRecorder::waitFor(const QString& line, int timeoutMs) const
{
    // Spins the event loop until the line appears anywhere in the list, returning false on
    // timeout; line is captured by reference, which only lives for this call.
    return QTest::qWaitFor([this, &line] { return m_lines.contains(line); }, timeoutMs);
}

QString LayerRecorder::statusLine(BaseVPNLayer::Status status)
{
    // The enum key gives the text, e.g. Connecting becomes "status: Connecting"; a value that has
    // no key gives just "status: ".
    return QStringLiteral("status: ")
        + QString::fromLatin1(QMetaEnum::fromType<BaseVPNLayer::Status>().valueToKey(status));
}
