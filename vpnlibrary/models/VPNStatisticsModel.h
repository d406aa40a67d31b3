#pragma once

#include "models/VPNStatisticsEntryModel.h"

#include <QString>
#include <QVariant>

#include <optional>

// The plan's time and data allowances with what has been used of them.
class VPNStatisticsModel {
public:
    // Empty when both entries are absent.
    static std::optional<VPNStatisticsModel> create(
        const std::optional<VPNStatisticsEntryModel>& time, const std::optional<VPNStatisticsEntryModel>& data);

    // { "time": entry, "date": entry } ("date" is the data entry's key as stored), each only when present.
    QVariant serialize() const;
    static std::optional<VPNStatisticsModel> deserialize(const QVariant& value);

    const std::optional<VPNStatisticsEntryModel>& getTime() const { return m_time; }
    const std::optional<VPNStatisticsEntryModel>& getData() const { return m_data; }

    bool operator==(const VPNStatisticsModel& other) const;
    bool operator!=(const VPNStatisticsModel& other) const { return !(*this == other); }

private:
    VPNStatisticsModel(
        const std::optional<VPNStatisticsEntryModel>& time, const std::optional<VPNStatisticsEntryModel>& data);

    static const QString _timeKey;
    static const QString _dataKey;

    std::optional<VPNStatisticsEntryModel> m_time;
    std::optional<VPNStatisticsEntryModel> m_data;
};
