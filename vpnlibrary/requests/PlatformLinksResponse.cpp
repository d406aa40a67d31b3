/*
 * Walks reply "platforms" in order and turns each map entry's "name", "icon" and "url" into a
 * PlatformLinkModel; non-map entries and entries that create refuses are dropped.
 */
#include "requests/PlatformLinksResponse.h"

#include <QSet>
#include <QVariantList>
#include <QVariantMap>

std::optional<std::vector<PlatformLinkModel>> PlatformLinksResponse::parse(const QVariant& reply)
{
    const QVariant list = reply.toMap().value(QStringLiteral("platforms"));
    // A missing key or a non-list value gives nothing, while an empty list gives an empty vector.
    if (list.type() != QVariant::List) {
        return std::nullopt;
    }
    std::vector<PlatformLinkModel> links;
    QSet<QString> names;
    for (const QVariant& entry : list.toList()) {
        if (entry.type() != QVariant::Map) {
            continue;
        }
        const QVariantMap map = entry.toMap();
        const QString name = map.value(QStringLiteral("name")).toString();
        // A name is reserved on first sight even when create refuses that entry, so a later valid
        // entry with the same name is still skipped.
        if (names.contains(name)) {
            continue;
        }
        names.insert(name);
        const auto link = PlatformLinkModel::create(name, map.value(QStringLiteral("icon")).toString(), std::nullopt,
            map.value(QStringLiteral("url")).toString());
        if (link) {
            links.push_back(*link);
        }
    }
    return links;
}
