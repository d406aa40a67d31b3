#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The installation's status in a platform API reply.
class ProviderStatusResponse {
public:
    // The text of reply "status", present exactly when the key is.
    static std::optional<QString> parse(const QVariant& reply);
};
