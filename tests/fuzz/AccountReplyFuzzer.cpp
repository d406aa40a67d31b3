// libFuzzer target for the account reply ("/login", "/register", "/account"): the identity check,
// the subscription, the OpenVPN and IKEv2 credential blocks and the usage limits, as the account
// request reads them from the service. The first byte chooses how the user signed in ('0' with an
// e-mail address, '1' with a user name); the rest is the reply body. Besides crashes it traps when
// the account or the limits it stored do not read back the same from the settings store.
#include "FuzzSupport.h"

#include "core/SettingsManager.h"
#include "network/NetworkManager.h"
#include "requests/AccountRequest.h"

namespace {

AccountModel signedInAccount(bool withUsername)
{
    const auto email = AccountEmailInteractiveModel::create(
        QStringLiteral("demo@lumenharbor.test"), QStringLiteral("lumenharbor-demo"));
    const auto user = AccountUsernameInteractiveModel::create(
        QStringLiteral("fuzzuser"), QStringLiteral("user2@example.test"), QStringLiteral("secret123"));
    const auto online = withUsername ? AccountOnlineModel::create(*user, std::nullopt, std::nullopt, std::nullopt)
                                     : AccountOnlineModel::create(*email, std::nullopt, std::nullopt, std::nullopt);
    return *AccountModel::create(*online);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size, 1);
    if (!reply) {
        return 0;
    }
    static NetworkManager network;
    SettingsManagerQA::clear();
    SettingsManager settings;
    {
        AccountRequest request(&network, &settings, signedInAccount(data[0] & 1), nullptr);
        // The request's reply handler, as the network layer calls it.
        Fuzz::deliverReply(request, *reply);
    }
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchAccountModel);
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchVPNStatisticsModel);
    return 0;
}
