/*
 * Holds the platform links last retrieved, together with the time of retrieval. create() removes
 * links with a repeated name, keeping the first of each name in its original order, and it never
 * fails. deserialize() rejects only a value that is not a map. It then skips each link that fails
 * PlatformLinkModel::deserialize before removing the repeats.
 */
#include "models/PlatformLinksListModel.h"

#include "models/StorageForm.h"

#include <QSet>
#include <QVariantList>
#include <QVariantMap>

const QString PlatformLinksListModel::_retrievedDateKey = QStringLiteral("retrieved_date");
const QString PlatformLinksListModel::_linksKey = QStringLiteral("platform_links");

PlatformLinksListModel::PlatformLinksListModel(TimePoint retrievedDate, const std::vector<PlatformLinkModel>& links)
    : m_retrievedDate(retrievedDate)
    , m_links(links)
{
}

std::optional<PlatformLinksListModel> PlatformLinksListModel::create(
    TimePoint retrievedDate, const std::vector<PlatformLinkModel>& links)
{
    std::vector<PlatformLinkModel> unique;
    // Example: links named A, B and A give A (the first one) and B; the later A is dropped even if
    // its URLs differ.
    QSet<QString> names;
    for (const PlatformLinkModel& link : links) {
        if (!names.contains(link.getName())) {
            names.insert(link.getName());
            unique.push_back(link);
        }
    }
    return PlatformLinksListModel(retrievedDate, unique);
}

QVariant PlatformLinksListModel::serialize() const
{
    QVariantList links;
    for (const PlatformLinkModel& link : m_links) {
        links.append(link.serialize());
    }
    return QVariantMap { { _retrievedDateKey, StorageForm::timeToText(m_retrievedDate) }, { _linksKey, links } };
}

std::optional<PlatformLinksListModel> PlatformLinksListModel::deserialize(const QVariant& value)
{
    // create() accepts an empty list, so anything but a map would otherwise read as one.
    if (!StorageForm::isMap(value)) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    std::vector<PlatformLinkModel> links;
    // A missing or non-list links value reads as no links, which still makes a valid list.
    for (const QVariant& element : map.value(_linksKey).toList()) {
        if (auto link = PlatformLinkModel::deserialize(element)) {
            links.push_back(*link);
        }
    }
    // create() does not check the date, so a retrieval time that does not read still gives a list.
    return create(StorageForm::timeOrZero(map.value(_retrievedDateKey)), links);
}

bool PlatformLinksListModel::operator==(const PlatformLinksListModel& other) const
{
    return m_retrievedDate == other.m_retrievedDate && m_links == other.m_links;
}
