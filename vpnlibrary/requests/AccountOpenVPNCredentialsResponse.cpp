#include "requests/AccountOpenVPNCredentialsResponse.h"

#include "requests/ReplyValues.h"

#include <QVariantMap>

std::optional<AccountOpenVPNModel> AccountOpenVPNCredentialsResponse::parse(const QVariant& reply)
{
    const QVariant block = reply.toMap().value(QStringLiteral("openvpn"));
    if (block.type() != QVariant::Map) {
        return std::nullopt;
    }
    const QVariantMap map = block.toMap();
    return AccountOpenVPNModel::create(ReplyValues::presentText(map, QStringLiteral("username")),
        ReplyValues::presentText(map, QStringLiteral("password")),
        ReplyValues::presentText(map, QStringLiteral("clientcertificate")),
        ReplyValues::presentText(map, QStringLiteral("clientkey")));
}
