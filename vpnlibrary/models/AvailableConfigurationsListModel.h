#pragma once

#include "models/AccountModel.h"
#include "models/ConfigurationModel.h"

#include <QString>

#include <optional>
#include <vector>

// The server entries that one account may use, in the order of the full list. Never empty; not
// stored but rebuilt from the account and the full list.
class AvailableConfigurationsListModel {
public:
    // Empty when the account or the list is absent or when no entry is available to the account
    // with an admitted protocol.
    static std::optional<AvailableConfigurationsListModel> create(const std::optional<AccountModel>& account,
        const std::optional<std::vector<ConfigurationModel>>& configurations, bool openVPNAllowed, bool ikev2Allowed);

    // Free and basic-login accounts see every entry; an online account sees the entries marked
    // ShowSubscriber while its subscription is active, otherwise those marked ShowMember.
    static bool isAvailable(const AccountModel& account, const ConfigurationModel& configuration);

    const AccountModel& getAccount() const { return m_account; }
    const std::vector<ConfigurationModel>& getConfigurations() const { return m_configurations; }
    bool getOpenVPNAllowed() const { return m_openVPNAllowed; }
    bool getIKEv2Allowed() const { return m_ikev2Allowed; }

    std::optional<ConfigurationModel> first() const;
    // The first entry whose uid equals the text exactly (letter case included).
    std::optional<ConfigurationModel> find(const QString& uid) const;

    bool operator==(const AvailableConfigurationsListModel& other) const;
    bool operator!=(const AvailableConfigurationsListModel& other) const { return !(*this == other); }

private:
    AvailableConfigurationsListModel(const AccountModel& account, const std::vector<ConfigurationModel>& configurations,
        bool openVPNAllowed, bool ikev2Allowed);

    AccountModel m_account;
    std::vector<ConfigurationModel> m_configurations;
    bool m_openVPNAllowed;
    bool m_ikev2Allowed;
};
