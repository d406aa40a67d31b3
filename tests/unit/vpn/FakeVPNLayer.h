#pragma once

#include "vpn/BaseVPNLayer.h"

#include <QStringList>

// An innermost layer that does what a test tells it and records the calls it gets.
class FakeVPNLayer : public BaseVPNLayer {
    Q_OBJECT

public:
    explicit FakeVPNLayer(QObject* parent = nullptr);

    QString getUid() const override { return m_uid; }
    QString getName() const override { return m_name; }
    Status getStatus() const override { return m_status; }

    void setStatus(Status status);
    // "connect <uid>", "disconnect", "remove", in order.
    const QStringList& calls() const { return m_calls; }
    // What the next connects do: nothing (the default) or set Connecting, or refuse with an error.
    enum class OnConnect { Record, Connect, Refuse };
    void setOnConnect(OnConnect onConnect) { m_onConnect = onConnect; }

public slots:
    void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) override;
    void disconnectFromVPN() override { m_calls << QStringLiteral("disconnect"); }
    void removeVPN() override { m_calls << QStringLiteral("remove"); }

private:
    QString m_uid = QStringLiteral("inner-uid");
    QString m_name = QStringLiteral("Inner name");
    Status m_status = Unknown;
    OnConnect m_onConnect = OnConnect::Record;
    QStringList m_calls;
};
