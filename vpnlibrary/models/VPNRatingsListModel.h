#pragma once

#include "models/VPNRatingModel.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// The connection ratings, one per server entry.
class VPNRatingsListModel {
public:
    using Ratings = QHash<QString, VPNRatingModel>;

    // Empty for an empty map.
    static std::optional<VPNRatingsListModel> create(const Ratings& ratings);

    // A list of the ratings' maps (in the hash's iteration order).
    QVariant serialize() const;
    // Each readable rating goes under its configuration identifier; of two with the same
    // identifier the first wins.
    static std::optional<VPNRatingsListModel> deserialize(const QVariant& value);

    const Ratings& getRatings() const { return m_ratings; }

    bool operator==(const VPNRatingsListModel& other) const { return m_ratings == other.m_ratings; }
    bool operator!=(const VPNRatingsListModel& other) const { return !(*this == other); }

private:
    explicit VPNRatingsListModel(const Ratings& ratings);

    Ratings m_ratings;
};
