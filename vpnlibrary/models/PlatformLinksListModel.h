#pragma once

#include "models/PlatformLinkModel.h"
#include "models/TimePoint.h"

#include <QVariant>

#include <optional>
#include <vector>

// The platform links as last retrieved from the service.
class PlatformLinksListModel {
public:
    // Keeps the links in order and drops every link whose name repeats an earlier one (the
    // first wins). Never empty: a list without links still records when it was retrieved.
    static std::optional<PlatformLinksListModel> create(
        TimePoint retrievedDate, const std::vector<PlatformLinkModel>& links);

    QVariant serialize() const;
    // Unreadable links (for example one whose icon file is gone and that has no icon URL) are skipped.
    static std::optional<PlatformLinksListModel> deserialize(const QVariant& value);

    TimePoint getRetrievedDate() const { return m_retrievedDate; }
    const std::vector<PlatformLinkModel>& getLinks() const { return m_links; }

    bool operator==(const PlatformLinksListModel& other) const;
    bool operator!=(const PlatformLinksListModel& other) const { return !(*this == other); }

private:
    PlatformLinksListModel(TimePoint retrievedDate, const std::vector<PlatformLinkModel>& links);

    static const QString _retrievedDateKey;
    static const QString _linksKey;

    TimePoint m_retrievedDate;
    std::vector<PlatformLinkModel> m_links;
};
