#include "models/AccountOnlineModel.h"

#include <QVariantMap>

const QString AccountOnlineModel::_typeKey = QStringLiteral("type");
const QString AccountOnlineModel::_accountKey = QStringLiteral("account");
const QString AccountOnlineModel::_subscriptionKey = QStringLiteral("subscription");
const QString AccountOnlineModel::_openvpnKey = QStringLiteral("openvpn");
const QString AccountOnlineModel::_ikev2Key = QStringLiteral("ikev2");
const QString AccountOnlineModel::_emailType = QStringLiteral("email");
const QString AccountOnlineModel::_usernameType = QStringLiteral("username");
const QString AccountOnlineModel::_appleType = QStringLiteral("apple");
const QString AccountOnlineModel::_googleType = QStringLiteral("google");

namespace {

template <typename Kind> std::optional<AccountOnlineModel::SignIn> readSignIn(const QVariant& value)
{
    if (auto kind = Kind::deserialize(value)) {
        return AccountOnlineModel::SignIn(*kind);
    }
    return std::nullopt;
}

} // namespace

AccountOnlineModel::AccountOnlineModel(const SignIn& account,
    const std::optional<AccountSubscriptionModel>& subscription, const std::optional<AccountOpenVPNModel>& openvpn,
    const std::optional<AccountIKEv2Model>& ikev2)
    : m_account(account)
    , m_subscription(subscription)
    , m_openvpn(openvpn)
    , m_ikev2(ikev2)
{
}

std::optional<AccountOnlineModel> AccountOnlineModel::create(const SignIn& account,
    const std::optional<AccountSubscriptionModel>& subscription, const std::optional<AccountOpenVPNModel>& openvpn,
    const std::optional<AccountIKEv2Model>& ikev2)
{
    return AccountOnlineModel(account, subscription, openvpn, ikev2);
}

QVariant AccountOnlineModel::serialize() const
{
    static const QString types[] = { _emailType, _usernameType, _appleType, _googleType };
    QVariantMap map;
    map.insert(_typeKey, types[m_account.index()]);
    map.insert(_accountKey, std::visit([](const auto& kind) { return kind.serialize(); }, m_account));
    if (m_subscription) {
        map.insert(_subscriptionKey, m_subscription->serialize());
    }
    if (m_openvpn) {
        map.insert(_openvpnKey, m_openvpn->serialize());
    }
    if (m_ikev2) {
        map.insert(_ikev2Key, m_ikev2->serialize());
    }
    return map;
}

std::optional<AccountOnlineModel> AccountOnlineModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    const QString type = map.value(_typeKey).toString();
    const QVariant account = map.value(_accountKey);
    std::optional<SignIn> signIn;
    if (type == _emailType) {
        signIn = readSignIn<AccountEmailInteractiveModel>(account);
    } else if (type == _usernameType) {
        signIn = readSignIn<AccountUsernameInteractiveModel>(account);
    } else if (type == _appleType) {
        signIn = readSignIn<AccountAppleInteractiveModel>(account);
    } else if (type == _googleType) {
        signIn = readSignIn<AccountGoogleInteractiveModel>(account);
    }
    if (!signIn) {
        return std::nullopt;
    }
    return create(*signIn, AccountSubscriptionModel::deserialize(map.value(_subscriptionKey)),
        AccountOpenVPNModel::deserialize(map.value(_openvpnKey)), AccountIKEv2Model::deserialize(map.value(_ikev2Key)));
}

bool AccountOnlineModel::operator==(const AccountOnlineModel& other) const
{
    return m_account == other.m_account && m_subscription == other.m_subscription && m_openvpn == other.m_openvpn
        && m_ikev2 == other.m_ikev2;
}
