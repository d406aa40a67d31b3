#include "modules/VPNStatisticsModule.h"

#include "core/SettingsManager.h"

#include <QCoreApplication>
#include <QStringList>

#include <limits>

VPNStatisticsModule::VPNStatisticsModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::vpnStatisticsModelChanged, this,
        &VPNStatisticsModule::onStatisticsChanged);
}

bool VPNStatisticsModule::getIsTimeLimitEnabled() const
{
    const std::optional<VPNStatisticsModel> statistics = m_settingsManager->fetchVPNStatisticsModel();
    return statistics && statistics->getTime();
}

QString VPNStatisticsModule::getTimeLimit() const
{
    const std::optional<VPNStatisticsModel> statistics = m_settingsManager->fetchVPNStatisticsModel();
    if (!statistics || !statistics->getTime()) {
        return QString();
    }
    const VPNStatisticsEntryModel& time = *statistics->getTime();
    return formatTime(time.getUsed()) + QStringLiteral(" / ") + formatTime(time.getLimit());
}

bool VPNStatisticsModule::getIsDataLimitEnabled() const
{
    const std::optional<VPNStatisticsModel> statistics = m_settingsManager->fetchVPNStatisticsModel();
    return statistics && statistics->getData();
}

QString VPNStatisticsModule::getDataLimit() const
{
    const std::optional<VPNStatisticsModel> statistics = m_settingsManager->fetchVPNStatisticsModel();
    if (!statistics || !statistics->getData()) {
        return QString();
    }
    const VPNStatisticsEntryModel& data = *statistics->getData();
    return formatData(data.getUsed()) + QStringLiteral(" / ") + formatData(data.getLimit());
}

void VPNStatisticsModule::onStatisticsChanged()
{
    if (getIsTimeLimitEnabled()) {
        emit timeLimitChanged();
    }
    if (getIsDataLimitEnabled()) {
        emit dataLimitChanged();
    }
}

QString VPNStatisticsModule::formatTime(quint64 seconds)
{
    const quint64 totalMinutes = seconds / 60;
    const quint64 hours = totalMinutes / 60;
    const int minutes = static_cast<int>(totalMinutes % 60);
    // The count picks the plural form (one, few, many in Russian). Hours beyond the int range of
    // tr() (some 245,000 years) are shown as its largest value.
    const int shownHours = static_cast<int>(qMin<quint64>(hours, std::numeric_limits<int>::max()));
    if (hours == 0) {
        return tr("%n minute(s)", "", minutes);
    }
    if (minutes == 0) {
        return tr("%n hour(s)", "", shownHours);
    }
    return tr("%n hour(s)", "", shownHours) + QLatin1Char(' ') + tr("%n minute(s)", "", minutes);
}

QString VPNStatisticsModule::formatData(quint64 bytes)
{
    // Built once, in the language of the first call.
    static const QStringList units { tr("%1 B"), tr("%1 kB"), tr("%1 MB"), tr("%1 GB"), tr("%1 TB") };
    if (bytes == 0) {
        return units.at(0).arg(0.0, 0, 'f', 2);
    }
    // The unit by integer comparison: a logarithm in floating point puts exact powers of 1024
    // (1 GB) just below the step and shows them as 1024.00 of the unit before.
    int exponent = 0;
    while (exponent < 4 && bytes >= (quint64(1) << (10 * (exponent + 1)))) {
        ++exponent;
    }
    const float scaled = static_cast<float>(bytes) / static_cast<float>(quint64(1) << (10 * exponent));
    return units.at(exponent).arg(static_cast<double>(scaled), 0, 'f', 2);
}
