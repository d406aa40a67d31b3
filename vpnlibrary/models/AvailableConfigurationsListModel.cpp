/*
 * Narrows a full server list to the entries one account may use. create keeps, in their original
 * order, each entry whose protocol is admitted and that isAvailable passes, and returns no list
 * when none remain. first and find then search only the kept entries.
 */
#include "models/AvailableConfigurationsListModel.h"

#include <algorithm>

AvailableConfigurationsListModel::AvailableConfigurationsListModel(const AccountModel& account,
    const std::vector<ConfigurationModel>& configurations, bool openVPNAllowed, bool ikev2Allowed)
    : m_account(account)
    , m_configurations(configurations)
    , m_openVPNAllowed(openVPNAllowed)
    , m_ikev2Allowed(ikev2Allowed)
{
}

std::optional<AvailableConfigurationsListModel> AvailableConfigurationsListModel::create(
    const std::optional<AccountModel>& account, const std::optional<std::vector<ConfigurationModel>>& configurations,
    bool openVPNAllowed, bool ikev2Allowed)
{
    if (!account || !configurations) {
        return std::nullopt;
    }
    std::vector<ConfigurationModel> kept;
    for (const ConfigurationModel& configuration : *configurations) {
        // An entry without an OpenVPN part is judged by the IKEv2 switch. For example,
        // openVPNAllowed false drops every OpenVPN entry before the account is consulted.
        const bool admitted = configuration.getOpenVPN() ? openVPNAllowed : ikev2Allowed;
        if (admitted && isAvailable(*account, configuration)) {
            kept.push_back(configuration);
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return AvailableConfigurationsListModel(*account, kept, openVPNAllowed, ikev2Allowed);
}

bool AvailableConfigurationsListModel::isAvailable(const AccountModel& account, const ConfigurationModel& configuration)
{
    const auto* online = std::get_if<AccountOnlineModel>(&account.getAccount());
    if (!online) {
        return true;
    }
    const auto& subscription = online->getSubscription();
    // An absent subscription counts as unsubscribed. So does one whose expiration had already
    // passed when it was built, because isInactive is fixed at construction.
    const bool subscribed = subscription && !subscription->isInactive();
    // Example: an online account with an expired subscription sees an entry flagged
    // ShowMember|ShowSubscriber but not one flagged only ShowSubscriber.
    return configuration.getFlags().testFlag(
        subscribed ? ConfigurationFlag::ShowSubscriber : ConfigurationFlag::ShowMember);
}

std::optional<ConfigurationModel> AvailableConfigurationsListModel::first() const
{
    if (m_configurations.empty()) {
        return std::nullopt;
    }
    return m_configurations.front();
}

std::optional<ConfigurationModel> AvailableConfigurationsListModel::find(const QString& uid) const
{
    // Linear scan from the front; when uids repeat, the earliest kept entry wins.
    const auto it = std::find_if(
        m_configurations.cbegin(), m_configurations.cend(), [&uid](const ConfigurationModel& configuration) {
            return configuration.getUid().compare(uid, Qt::CaseSensitive) == 0;
        });
    if (it == m_configurations.cend()) {
        return std::nullopt;
    }
    return *it;
}

bool AvailableConfigurationsListModel::operator==(const AvailableConfigurationsListModel& other) const
{
    return m_account == other.m_account && m_configurations == other.m_configurations
        && m_openVPNAllowed == other.m_openVPNAllowed && m_ikev2Allowed == other.m_ikev2Allowed;
}
