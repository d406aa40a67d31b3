/*
 * Pairs the optional time and data allowances and stores each present entry in a map under its
 * key. An entry that reads back as absent is left out, including one whose counts are all zero.
 * With both entries absent there is no record.
 */
#include "models/VPNStatisticsModel.h"

#include <QVariantMap>

const QString VPNStatisticsModel::_timeKey = QStringLiteral("time");
// This is the data entry's stored key. Changing it would leave data entries already stored unread.
const QString VPNStatisticsModel::_dataKey = QStringLiteral("date");

VPNStatisticsModel::VPNStatisticsModel(
    const std::optional<VPNStatisticsEntryModel>& time, const std::optional<VPNStatisticsEntryModel>& data)
    : m_time(time)
    , m_data(data)
{
}

std::optional<VPNStatisticsModel> VPNStatisticsModel::create(
    const std::optional<VPNStatisticsEntryModel>& time, const std::optional<VPNStatisticsEntryModel>& data)
{
    if (!time && !data) {
        return std::nullopt;
    }
    return VPNStatisticsModel(time, data);
}

QVariant VPNStatisticsModel::serialize() const
{
    QVariantMap map;
    if (m_time) {
        map.insert(_timeKey, m_time->serialize());
    }
    if (m_data) {
        map.insert(_dataKey, m_data->serialize());
    }
    return map;
}

std::optional<VPNStatisticsModel> VPNStatisticsModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(VPNStatisticsEntryModel::deserialize(map.value(_timeKey)),
        VPNStatisticsEntryModel::deserialize(map.value(_dataKey)));
}

bool VPNStatisticsModel::operator==(const VPNStatisticsModel& other) const
{
    return m_time == other.m_time && m_data == other.m_data;
}
