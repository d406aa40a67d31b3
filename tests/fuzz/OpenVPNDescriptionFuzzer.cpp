// libFuzzer target for the OpenVPN description the client builds from a server entry and the
// signed-in account: the credentials chosen by the entry's flags and the certificate and key
// blocks inlined into the configuration text. The first byte chooses the account ('0' free, '1'
// basic login, '2' e-mail sign-in, '3' user-name sign-in); the rest is one reply object whose
// "configurations" are the entries and whose "openvpn" block is the account's own credentials.
// Besides crashes it traps when a description does not survive its trip through the daemon
// protocol's storage form, or when an inlined block leaves the text without its final line feed.
#include "FuzzSupport.h"

#include "models/AccountModel.h"
#include "requests/AccountIKEv2CredentialsResponse.h"
#include "requests/AccountOpenVPNCredentialsResponse.h"
#include "requests/ConfigurationsListResponse.h"
#include "vpn/OpenVPNConfigurationModel.h"

namespace {

std::optional<AccountModel> accountFor(int kind, const QVariantMap& reply)
{
    const auto openvpn = AccountOpenVPNCredentialsResponse::parse(reply);
    const auto ikev2 = AccountIKEv2CredentialsResponse::parse(reply);
    switch (kind) {
    case 0:
        return AccountModel::create(*AccountFreeModel::create());
    case 1:
        return AccountModel::create(
            *AccountLoginBasicModel::create(QStringLiteral("basic@example.org"), QStringLiteral("basic-secret")));
    case 2: {
        const auto email = AccountEmailInteractiveModel::create(
            QStringLiteral("demo@lumenharbor.test"), QStringLiteral("lumenharbor-demo"));
        return AccountModel::create(*AccountOnlineModel::create(*email, std::nullopt, openvpn, ikev2));
    }
    default: {
        const auto user = AccountUsernameInteractiveModel::create(
            QStringLiteral("fuzzuser"), std::nullopt, QStringLiteral("secret123"));
        return AccountModel::create(*AccountOnlineModel::create(*user, std::nullopt, openvpn, ikev2));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size, 1);
    if (!reply) {
        return 0;
    }
    const auto account = accountFor(data[0] % 4, *reply);
    Fuzz::require(account.has_value());
    for (const ConfigurationModel& configuration :
        ConfigurationsListResponse::parse(*reply).value_or(std::vector<ConfigurationModel>())) {
        const auto description = OpenVPNConfigurationModel::create(configuration, *account);
        if (!description) {
            continue;
        }
        // The daemon reads it from the compact JSON that a protocol frame carries.
        const QByteArray json
            = QJsonDocument(QJsonObject::fromVariantMap(description->serialize())).toJson(QJsonDocument::Compact);
        Fuzz::require(
            OpenVPNConfigurationModel::deserialize(Fuzz::replyObject(json).value_or(QVariantMap())) == description);
        const ConfigurationOpenVPNModel* openvpn = configuration.getOpenVPN();
        if (openvpn && openvpn->getCaCertificate()) {
            Fuzz::require(description->getConfiguration().endsWith(QLatin1Char('\n')));
        }
    }
    return 0;
}
