// libFuzzer target for the notifications reply ("/notifications"), as the notifications request
// reads it into the stored list. Besides crashes it traps when a uid is kept twice or when the
// stored list does not read back the same from the settings store.
#include "FuzzSupport.h"

#include "core/SettingsManager.h"
#include "network/NetworkManager.h"
#include "requests/NotificationsRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto reply = Fuzz::replyInput(data, size);
    if (!reply) {
        return 0;
    }
    static NetworkManager network;
    SettingsManagerQA::clear();
    SettingsManager settings;
    {
        NotificationsRequest request(&network, &settings, nullptr);
        Fuzz::deliverReply(request, *reply);
    }
    Fuzz::requireUniqueKeys(
        settings.fetchNotificationListModel().value_or(std::vector<NotificationModel>()), &NotificationModel::getUid);
    Fuzz::requireReadsBack(settings, &SettingsManager::fetchNotificationListModel);
    return 0;
}
