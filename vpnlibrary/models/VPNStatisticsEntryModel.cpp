/*
 * Holds one allowance as three unsigned counts and stores all three in a map every time. Reading
 * goes through StorageForm::toUInt64, so missing or unreadable values become 0 and out-of-range
 * ones saturate. An all-zero result yields no record.
 */
#include "models/VPNStatisticsEntryModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

#include <limits>

const QString VPNStatisticsEntryModel::_limitKey = QStringLiteral("limit");
const QString VPNStatisticsEntryModel::_usageKey = QStringLiteral("usage");
const QString VPNStatisticsEntryModel::_accumulatorKey = QStringLiteral("accumulator");

VPNStatisticsEntryModel::VPNStatisticsEntryModel(quint64 limit, quint64 usage, quint64 accumulator)
    : m_limit(limit)
    , m_usage(usage)
    , m_accumulator(accumulator)
{
}

std::optional<VPNStatisticsEntryModel> VPNStatisticsEntryModel::create(
    quint64 limit, quint64 usage, quint64 accumulator)
{
    if (limit == 0 && usage == 0 && accumulator == 0) {
        return std::nullopt;
    }
    return VPNStatisticsEntryModel(limit, usage, accumulator);
}

quint64 VPNStatisticsEntryModel::getUsed() const
{
    // This is the headroom above usage before overflow. With usage = max - 10 and accumulator 20,
    // room is 10, so the sum saturates to max instead of wrapping around to 9.
    const quint64 room = std::numeric_limits<quint64>::max() - m_usage;
    return m_accumulator > room ? std::numeric_limits<quint64>::max() : m_usage + m_accumulator;
}

QVariant VPNStatisticsEntryModel::serialize() const
{
    return QVariantMap { { _limitKey, m_limit }, { _usageKey, m_usage }, { _accumulatorKey, m_accumulator } };
}

std::optional<VPNStatisticsEntryModel> VPNStatisticsEntryModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(StorageForm::toUInt64(map.value(_limitKey)), StorageForm::toUInt64(map.value(_usageKey)),
        StorageForm::toUInt64(map.value(_accumulatorKey)));
}

bool VPNStatisticsEntryModel::operator==(const VPNStatisticsEntryModel& other) const
{
    return m_limit == other.m_limit && m_usage == other.m_usage && m_accumulator == other.m_accumulator;
}
