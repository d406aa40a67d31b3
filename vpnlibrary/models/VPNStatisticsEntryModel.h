#pragma once

#include <QVariant>

#include <optional>

// One allowance of the plan: seconds for the time entry, bytes for the data entry.
class VPNStatisticsEntryModel {
public:
    // Empty when all three are zero.
    static std::optional<VPNStatisticsEntryModel> create(quint64 limit, quint64 usage, quint64 accumulator);

    QVariant serialize() const;
    static std::optional<VPNStatisticsEntryModel> deserialize(const QVariant& value);

    quint64 getLimit() const { return m_limit; }
    // What the service reported.
    quint64 getUsage() const { return m_usage; }
    // What the client has counted since the service's report.
    quint64 getAccumulator() const { return m_accumulator; }
    // usage + accumulator, saturating instead of wrapping around.
    quint64 getUsed() const;

    bool operator==(const VPNStatisticsEntryModel& other) const;
    bool operator!=(const VPNStatisticsEntryModel& other) const { return !(*this == other); }

private:
    VPNStatisticsEntryModel(quint64 limit, quint64 usage, quint64 accumulator);

    static const QString _limitKey;
    static const QString _usageKey;
    static const QString _accumulatorKey;

    quint64 m_limit;
    quint64 m_usage;
    quint64 m_accumulator;
};
