// libFuzzer target for the update reply ("/update"), as the update request reads it: the error
// list, the installation's status, the upgrade instruction and the server list. Besides crashes it
// traps when more than one upgrade signal comes from one reply, or when the stored registration or
// server list does not read back the same from the settings store.
#include "FuzzSupport.h"

#include "core/SettingsManager.h"
#include "network/NetworkManager.h"
#include "requests/UpdateRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size);
    if (!reply) {
        return 0;
    }
    static NetworkManager network;
    SettingsManagerQA::clear();
    SettingsManager settings;
    // A provisioned installation, so that the reply's status has a registration to update.
    settings.storeProviderModel(
        ProviderModel::create(QStringLiteral("02f2fc156c6455553f03e5f196379912"), QStringLiteral("enabled")));
    int upgradeSignals = 0;
    {
        UpdateRequest request(&network, &settings, nullptr);
        auto count = [&upgradeSignals] { ++upgradeSignals; };
        QObject::connect(&request, &UpdateRequest::automaticUpdateAvailable, count);
        QObject::connect(&request, &UpdateRequest::manualUpdateAvailable, count);
        QObject::connect(&request, &UpdateRequest::forceAutomaticUpgrade, count);
        QObject::connect(&request, &UpdateRequest::forceManualUpgrade, count);
        Fuzz::deliverReply(request, *reply);
    }
    Fuzz::require(upgradeSignals <= 1);
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchProviderModel);
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchConfigurationListModel);
    return 0;
}
