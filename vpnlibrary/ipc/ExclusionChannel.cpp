/*
 * Wraps one ExclusionExchange per request: ask() builds one on the stack, starts it and blocks in
 * waitForReply until it finishes or times out. send() parents one to the channel, bounds it with a
 * single-shot timer that is its child, and relays its single finished signal as replied.
 */
#include "ipc/ExclusionChannel.h"

#include "BuildConfig.h"
#include "ipc/ExclusionExchange.h"

#include <QTimer>

ExclusionChannel::ExclusionChannel(const QString& nameSuffix, QObject* parent)
    : ExclusionChannel(DaemonSocketPlace(nameSuffix), static_cast<uid_t>(BuildConfig::daemonUid), parent)
{
}

ExclusionChannel::ExclusionChannel(const DaemonSocketPlace& place, uid_t daemonUid, QObject* parent)
    : QObject(parent)
    , m_place(place)
    , m_daemonUid(daemonUid)
{
    // Registering the type lets ExclusionRequest travel in replied across queued connections.
    qRegisterMetaType<ExclusionRequest>();
}

ExclusionReply ExclusionChannel::ask(const ExclusionRequest& request, int timeoutMs) const
{
    ExclusionExchange exchange(m_place, m_daemonUid, request, nullptr);
    exchange.start();
    return exchange.waitForReply(timeoutMs);
}

void ExclusionChannel::send(const ExclusionRequest& request, int timeoutMs)
{
    auto* exchange = new ExclusionExchange(m_place, m_daemonUid, request, this);
    auto* timer = new QTimer(exchange);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, exchange, &ExclusionExchange::timeOut);
    // exchange->request() is still valid inside this handler because deleteLater frees the
    // exchange, and its timer with it, only once control returns to the event loop.
    connect(exchange, &ExclusionExchange::finished, this, [this, exchange](const ExclusionReply& reply) {
        exchange->deleteLater();
        emit replied(exchange->request(), reply);
    });
    timer->start(timeoutMs);
    // From the event loop: an exchange that ends at once (nothing listens) still replies after
    // send() has returned, as every other one does.
    QTimer::singleShot(0, exchange, &ExclusionExchange::start);
}
