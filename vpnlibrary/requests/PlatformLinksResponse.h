#pragma once

#include "models/PlatformLinkModel.h"

#include <QVariant>

#include <optional>
#include <vector>

// The links of reply "platforms", without icon files; a name that repeats an earlier one is skipped.
class PlatformLinksResponse {
public:
    // Nothing when reply "platforms" is not a list.
    static std::optional<std::vector<PlatformLinkModel>> parse(const QVariant& reply);
};
