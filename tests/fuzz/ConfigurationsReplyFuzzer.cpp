// libFuzzer target for the server list of an update reply ("configurations"): every entry with its
// OpenVPN or IKEv2 settings, tags and access flags. Besides crashes it traps when two kept entries
// share a uid or when the list, once stored, does not read back the same from the settings store.
#include "FuzzSupport.h"

#include "core/SettingsManager.h"
#include "requests/ConfigurationsListResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size);
    if (!reply) {
        return 0;
    }
    const auto configurations = ConfigurationsListResponse::parse(*reply);
    if (!configurations) {
        return 0;
    }
    Fuzz::requireUniqueKeys(*configurations, &ConfigurationModel::getUid);
    SettingsManagerQA::clear();
    SettingsManager settings;
    settings.storeConfigurationListModel(configurations);
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchConfigurationListModel);
    return 0;
}
