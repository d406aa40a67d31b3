#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The upgrade instruction of an update reply ("forceupgrade", "upgrade").
class UpgradeFlagResponse {
public:
    UpgradeFlagResponse(bool forced, bool automatic, const std::optional<QString>& url);

    // Nothing when the reply offers no update.
    static std::optional<UpgradeFlagResponse> parse(const QVariant& reply);

    // The upgrade is required rather than offered.
    bool isForced() const { return m_forced; }
    // The updater does the work; there is no download address.
    bool isAutomatic() const { return m_automatic; }
    // The download address of a manual upgrade.
    const std::optional<QString>& getUrl() const { return m_url; }

    bool operator==(const UpgradeFlagResponse& other) const;
    bool operator!=(const UpgradeFlagResponse& other) const { return !(*this == other); }

private:
    bool m_forced;
    bool m_automatic;
    std::optional<QString> m_url;
};
