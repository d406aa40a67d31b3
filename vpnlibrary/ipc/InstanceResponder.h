#pragma once

#include "ipc/InstanceReply.h"

#include <QObject>
#include <QVariantMap>

// The way back to a sender on the instance channel that waits for a reply. It lives as long as the
// sender's connection: whoever answers later holds it in a QPointer and finds it gone when the
// sender has left.
class InstanceResponder : public QObject {
    Q_OBJECT

public:
    explicit InstanceResponder(QObject* parent);

    // The first reply counts; the connection closes after it.
    void reply(const InstanceReply& reply);

signals:
    void replied(const QVariantMap& message);

private:
    bool m_replied = false;
};
