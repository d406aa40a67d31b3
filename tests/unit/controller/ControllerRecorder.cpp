#include "ControllerRecorder.h"

#include "models/EventsListModel.h"

#include <QMetaEnum>
#include <QTest>

ControllerRecorder::ControllerRecorder(ClientImpl& client, EventsListModel& events)
{
    QObject::connect(&client, &ClientImpl::statusChanged, &client,
        [this](ClientImpl::Status status, const QString&) { m_lines << statusLine(status); });
    QObject::connect(&client, &ClientImpl::vpnConnected, &client,
        [this](const QString& name) { m_lines << QStringLiteral("connected: ") + name; });
    QObject::connect(&client, &ClientImpl::vpnDisconnected, &client,
        [this](const QString& name) { m_lines << QStringLiteral("disconnected: ") + name; });
    QObject::connect(&client, &ClientImpl::errorOccurred, &client, [this](const QString& error, bool isAuth) {
        m_lines << (isAuth ? QStringLiteral("auth error: ") : QStringLiteral("error: ")) + error;
    });
    QObject::connect(
        &client, &ClientImpl::accountIsInvalid, &client, [this] { m_lines << QStringLiteral("accountIsInvalid"); });
    QObject::connect(&client, &ClientImpl::showCustomError, &client,
        [this](const QString& title, const QString& message, const QStringList& titles, const QStringList& actions) {
            m_lines << QStringLiteral("custom error: %1 | %2 | %3 | %4")
                           .arg(title, message, titles.join(QLatin1Char(',')), actions.join(QLatin1Char(',')));
        });
    QObject::connect(&events, &EventsListModel::rowsInserted, &client, [this, &events] {
        const EventModel& event = events.events().back();
        const QString kind = event.isError() ? QStringLiteral("error")
            : event.isImportant()            ? QStringLiteral("result")
                                             : QStringLiteral("message");
        m_lines << QStringLiteral("event %1: %2").arg(kind, event.getTitle());
    });
}

bool ControllerRecorder::waitFor(const QString& line, int timeoutMs, int times) const
{
    return QTest::qWaitFor([this, &line, times] { return m_lines.count(line) >= times; }, timeoutMs);
}

QStringList ControllerRecorder::only(const QStringList& prefixes) const
{
    QStringList result;
    for (const QString& line : m_lines) {
        for (const QString& prefix : prefixes) {
            if (line.startsWith(prefix)) {
                result << line;
                break;
            }
        }
    }
    return result;
}

QString ControllerRecorder::statusLine(ClientImpl::Status status)
{
    return QStringLiteral("status: ")
        + QString::fromLatin1(QMetaEnum::fromType<ClientImpl::Status>().valueToKey(status));
}
