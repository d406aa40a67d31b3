#pragma once

#include "vpn/BaseVPNLayer.h"

#include <QMetaObject>

#include <optional>

// A layer that wraps an inner layer: forwards every signal of the inner layer as its own and passes
// every operation inward. Subclasses add their concern by overriding some operations.
class BaseVPNFilterLayer : public BaseVPNLayer {
    Q_OBJECT

public:
    // The inner layer is not owned; all layers of a chain share one parent.
    BaseVPNFilterLayer(BaseVPNLayer* inner, QObject* parent);

    // The entry of the last connect that passed through this layer, else the inner layer's.
    QString getUid() const override;
    QString getName() const override;
    Status getStatus() const override;

    BaseVPNLayer* getBaseVPNLayer() const { return m_inner; }

public slots:
    // Stores a copy of the entry, then passes the call inward.
    void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) override;
    void disconnectFromVPN() override;
    void removeVPN() override;

protected:
    void storeConfiguration(const ConfigurationModel& configuration);
    // For layers that keep a status of their own and take the inner one through a slot instead.
    void stopStatusForwarding();

private:
    BaseVPNLayer* const m_inner;
    std::optional<ConfigurationModel> m_configuration;
    QMetaObject::Connection m_statusForwarding;
};
