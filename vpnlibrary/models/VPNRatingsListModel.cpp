/*
 * Keeps the ratings keyed by configuration identifier and stores them as a plain list, since each
 * rating's map already carries its identifier. deserialize rebuilds the keys from those
 * identifiers.
 */
#include "models/VPNRatingsListModel.h"

#include <QVariantList>

VPNRatingsListModel::VPNRatingsListModel(const Ratings& ratings)
    : m_ratings(ratings)
{
}

std::optional<VPNRatingsListModel> VPNRatingsListModel::create(const Ratings& ratings)
{
    if (ratings.isEmpty()) {
        return std::nullopt;
    }
    return VPNRatingsListModel(ratings);
}

QVariant VPNRatingsListModel::serialize() const
{
    QVariantList list;
    for (auto it = m_ratings.cbegin(); it != m_ratings.cend(); ++it) {
        list.append(it.value().serialize());
    }
    return list;
}

std::optional<VPNRatingsListModel> VPNRatingsListModel::deserialize(const QVariant& value)
{
    Ratings ratings;
    // A value that is not a list gives no elements. Unreadable elements are skipped, and if none
    // are left create returns no record.
    for (const QVariant& element : value.toList()) {
        if (auto rating = VPNRatingModel::deserialize(element)) {
            if (!ratings.contains(rating->getConfigurationID())) {
                ratings.insert(rating->getConfigurationID(), *rating);
            }
        }
    }
    return create(ratings);
}
