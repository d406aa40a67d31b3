/*
 * Tells an absent "status" key apart from a present one; a present value becomes its text, which
 * may be empty.
 */
#include "requests/ProviderStatusResponse.h"

#include <QVariantMap>

std::optional<QString> ProviderStatusResponse::parse(const QVariant& reply)
{
    const QVariantMap map = reply.toMap();
    const auto it = map.constFind(QStringLiteral("status"));
    if (it == map.cend()) {
        return std::nullopt;
    }
    return it.value().toString();
}
