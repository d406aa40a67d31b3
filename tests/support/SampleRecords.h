#pragma once

#include "models/AccountModel.h"
#include "models/BannerModel.h"
#include "models/ConfigurationModel.h"
#include "models/NotificationModel.h"
#include "models/PlatformLinksListModel.h"
#include "models/ProviderModel.h"
#include "models/ReviewStateModel.h"
#include "models/SettingsModel.h"
#include "models/VPNRatingsListModel.h"
#include "models/VPNStatisticsModel.h"

#include <QString>

#include <vector>

// Valid records with every field filled, for tests that need a record and not its details.
// Each call builds a fresh value; the functions abort the test program if a record is rejected.
namespace SampleRecords {

AccountModel freeAccount();
AccountModel loginAccount(const QString& login = QStringLiteral("basic@example.org"));
// An e-mail sign-in with OpenVPN and IKEv2 credentials; no subscription unless given.
AccountModel onlineAccount(const std::optional<AccountSubscriptionModel>& subscription = std::nullopt);
// hasSubscription with an expiration date an hour ahead (active) or an hour ago (expired).
AccountSubscriptionModel activeSubscription();
AccountSubscriptionModel expiredSubscription();

ConfigurationModel openVPNConfiguration(const QString& uid, ConfigurationFlags flags = ConfigurationFlag::ShowMember);
ConfigurationModel ikev2Configuration(const QString& uid, ConfigurationFlags flags = ConfigurationFlag::ShowMember);
std::vector<ConfigurationModel> configurations();

NotificationModel notification(const QString& uid = QStringLiteral("n-1"));
BannerModel banner();
PlatformLinksListModel platformLinks();
ProviderModel provider(const QString& status = QStringLiteral("enabled"));
SettingsModel settings();
ReviewStateModel reviewState();
VPNRatingsListModel ratings();
VPNStatisticsModel statistics();

// A fixed, whole-second time point: 2025-03-01T12:00:00Z.
TimePoint fixedTime();

} // namespace SampleRecords
