/*
 * Takes the IKEv2 user name and password from the reply's "ikev2" map. Any other type there, a
 * missing key included, gives nothing, and the model's create judges the values.
 */
#include "requests/AccountIKEv2CredentialsResponse.h"

#include "models/StorageForm.h"

#include <QVariantMap>

std::optional<AccountIKEv2Model> AccountIKEv2CredentialsResponse::parse(const QVariant& reply)
{
    const QVariant block = reply.toMap().value(QStringLiteral("ikev2"));
    if (block.type() != QVariant::Map) {
        return std::nullopt;
    }
    const QVariantMap map = block.toMap();
    return AccountIKEv2Model::create(StorageForm::optionalString(map, QStringLiteral("username")),
        StorageForm::optionalString(map, QStringLiteral("password")));
}
