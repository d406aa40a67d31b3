// libFuzzer target for the platform links reply ("/platformsbar"). Besides crashes it traps when a
// name is kept twice or when the list, once stored, does not read back the same from the settings
// store. (The icon downloads that follow are HTTP exchanges of their own.)
#include "FuzzSupport.h"

#include "core/SettingsManager.h"
#include "requests/PlatformLinksResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size);
    if (!reply) {
        return 0;
    }
    const auto links = PlatformLinksResponse::parse(*reply);
    if (!links) {
        return 0;
    }
    Fuzz::requireUniqueKeys(*links, &PlatformLinkModel::getName);
    SettingsManagerQA::clear();
    SettingsManager settings;
    settings.storePlatformLinksListModel(PlatformLinksListModel::create(timePointFromSeconds(1740830400), *links));
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchPlatformLinksListModel);
    return 0;
}
