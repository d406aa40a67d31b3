/*
 * Takes the OpenVPN user name, password, client certificate and client key from the reply's
 * "openvpn" map. Any other type there, a missing key included, gives nothing, and the model's
 * create decides whether the values are enough.
 */
#include "requests/AccountOpenVPNCredentialsResponse.h"

#include "models/StorageForm.h"

#include <QVariantMap>

std::optional<AccountOpenVPNModel> AccountOpenVPNCredentialsResponse::parse(const QVariant& reply)
{
    const QVariant block = reply.toMap().value(QStringLiteral("openvpn"));
    if (block.type() != QVariant::Map) {
        return std::nullopt;
    }
    const QVariantMap map = block.toMap();
    return AccountOpenVPNModel::create(StorageForm::optionalString(map, QStringLiteral("username")),
        StorageForm::optionalString(map, QStringLiteral("password")),
        StorageForm::optionalString(map, QStringLiteral("clientcertificate")),
        StorageForm::optionalString(map, QStringLiteral("clientkey")));
}
