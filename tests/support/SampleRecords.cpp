#include "SampleRecords.h"

#include <QtGlobal>

namespace SampleRecords {

namespace {

template <typename T> T require(const std::optional<T>& record, const char* what)
{
    if (!record) {
        qFatal("sample record rejected: %s", what);
    }
    return *record;
}

} // namespace

TimePoint fixedTime()
{
    return timePointFromSeconds(1740830400);
}

AccountModel freeAccount()
{
    return require(AccountModel::create(require(AccountFreeModel::create(), "free")), "free account");
}

AccountModel loginAccount(const QString& login)
{
    return require(
        AccountModel::create(require(AccountLoginBasicModel::create(login, QStringLiteral("basic-pw")), "login")),
        "login account");
}

AccountSubscriptionModel activeSubscription()
{
    return require(
        AccountSubscriptionModel::create(true, QStringLiteral("Premium"), currentTimePoint() + std::chrono::hours(1),
            QStringLiteral("https://example.org/subscribe"), QStringLiteral("https://example.org/account")),
        "active subscription");
}

AccountSubscriptionModel expiredSubscription()
{
    return require(AccountSubscriptionModel::create(true, QStringLiteral("Premium"),
                       currentTimePoint() - std::chrono::hours(1), std::nullopt, std::nullopt),
        "expired subscription");
}

AccountModel onlineAccount(const std::optional<AccountSubscriptionModel>& subscription)
{
    const auto signIn = require(
        AccountEmailInteractiveModel::create(QStringLiteral("user@example.org"), QStringLiteral("user-pw")), "email");
    const auto openvpn = AccountOpenVPNModel::create(QStringLiteral("ovpn-user"), QStringLiteral("ovpn-pw"),
        QStringLiteral("-----BEGIN CERTIFICATE-----\nabc\n"), QStringLiteral("-----BEGIN PRIVATE KEY-----\ndef\n"));
    const auto ikev2 = AccountIKEv2Model::create(QStringLiteral("ike-user"), QStringLiteral("ike-pw"));
    return require(
        AccountModel::create(require(AccountOnlineModel::create(signIn, subscription, openvpn, ikev2), "online")),
        "online account");
}

ConfigurationModel openVPNConfiguration(const QString& uid, ConfigurationFlags flags)
{
    const auto openvpn
        = require(ConfigurationOpenVPNModel::create(QStringLiteral("client\nremote vpn.example.org 1194\n"),
                      QStringLiteral("-----BEGIN CERTIFICATE-----\nca\n"), std::nullopt, std::nullopt,
                      QStringLiteral("cfg-user"), QStringLiteral("cfg-pw"),
                      ConfigurationOpenVPNFlag::IncludeAccountClientCertificate
                          | ConfigurationOpenVPNFlag::IncludeAccountClientKey),
            "openvpn part");
    const auto tag = require(ConfigurationTagModel::create(QStringLiteral("Fast"), QStringLiteral("#00ff00")), "tag");
    return require(
        ConfigurationModel::create(uid, QStringLiteral("Server ") + uid, QStringLiteral("de"), flags, { tag }, openvpn),
        "openvpn configuration");
}

ConfigurationModel ikev2Configuration(const QString& uid, ConfigurationFlags flags)
{
    const auto ikev2 = require(
        ConfigurationIKEv2Model::create(QStringLiteral("ike.example.org"), std::nullopt, std::nullopt, std::nullopt,
            ConfigurationIKEv2Flag::IncludeAccountUsername | ConfigurationIKEv2Flag::IncludeAccountPassword),
        "ikev2 part");
    return require(
        ConfigurationModel::create(uid, QStringLiteral("IKE ") + uid, QStringLiteral("nl"), flags, {}, ikev2),
        "ikev2 configuration");
}

std::vector<ConfigurationModel> configurations()
{
    return {
        openVPNConfiguration(QStringLiteral("de-1"), ConfigurationFlag::ShowMember | ConfigurationFlag::ShowSubscriber),
        openVPNConfiguration(
            QStringLiteral("de-2"), ConfigurationFlag::ShowSubscriber | ConfigurationFlag::Subscription),
        ikev2Configuration(QStringLiteral("nl-1")),
    };
}

NotificationModel notification(const QString& uid)
{
    const auto action = require(
        NotificationActionModel::create(QStringLiteral("Open"), QStringLiteral("https://example.org/news")), "action");
    const TimePoint t = fixedTime();
    return require(NotificationModel::create(uid, false, t, t - std::chrono::hours(24), t + std::chrono::hours(24),
                       QStringLiteral("News"), QStringLiteral("Something happened"), { action }),
        "notification");
}

BannerModel banner()
{
    return require(BannerModel::create(QStringLiteral("https://example.org/banner.png"),
                       QStringLiteral("/tmp/banner.png"), QStringLiteral("https://example.org/offer")),
        "banner");
}

PlatformLinksListModel platformLinks()
{
    const auto android = require(
        PlatformLinkModel::create(QStringLiteral("Android"), QStringLiteral("https://example.org/android.png"),
            std::nullopt, QStringLiteral("https://example.org/android")),
        "link");
    const auto windows = require(
        PlatformLinkModel::create(QStringLiteral("Windows"), QStringLiteral("https://example.org/windows.png"),
            std::nullopt, QStringLiteral("https://example.org/windows")),
        "link");
    return require(PlatformLinksListModel::create(fixedTime(), { android, windows }), "platform links");
}

ProviderModel provider(const QString& status)
{
    return require(ProviderModel::create(QStringLiteral("node-42"), status), "provider");
}

SettingsModel settings()
{
    return require(
        SettingsModel::create(QStringLiteral("de-1"), QStringLiteral("de-2"), true, fixedTime()), "settings");
}

ReviewStateModel reviewState()
{
    return require(
        ReviewStateModel::create(require(ReviewStateModelWaitForSecondNotification::create(fixedTime()), "second")),
        "review state");
}

VPNRatingsListModel ratings()
{
    VPNRatingsListModel::Ratings map;
    map.insert(QStringLiteral("de-1"),
        require(VPNRatingModel::create(QStringLiteral("de-1"), QStringLiteral("192.0.2.1"), fixedTime(), fixedTime(),
                    true, QStringLiteral("fine")),
            "rating"));
    map.insert(QStringLiteral("de-2"),
        require(VPNRatingModel::create(QStringLiteral("de-2"), QStringLiteral("192.0.2.2"), fixedTime(), std::nullopt,
                    std::nullopt, std::nullopt),
            "rating"));
    return require(VPNRatingsListModel::create(map), "ratings");
}

VPNStatisticsModel statistics()
{
    return require(VPNStatisticsModel::create(VPNStatisticsEntryModel::create(3600, 1200, 30),
                       VPNStatisticsEntryModel::create(10737418240ULL, 5368709120ULL, 4096)),
        "statistics");
}

} // namespace SampleRecords
