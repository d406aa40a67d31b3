#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A link to another platform's client, shown with its icon.
class PlatformLinkModel {
public:
    // Empty when the name or the click URL is empty, or when the link ends up with neither an
    // icon URL nor an icon file. The icon file is kept only while that file exists.
    static std::optional<PlatformLinkModel> create(const QString& name, const std::optional<QString>& iconUrl,
        const std::optional<QString>& iconFile, const QString& clickUrl);

    QVariant serialize() const;
    static std::optional<PlatformLinkModel> deserialize(const QVariant& value);

    const QString& getName() const { return m_name; }
    const std::optional<QString>& getIconUrl() const { return m_iconUrl; }
    const std::optional<QString>& getIconFile() const { return m_iconFile; }
    const QString& getClickUrl() const { return m_clickUrl; }

    bool operator==(const PlatformLinkModel& other) const;
    bool operator!=(const PlatformLinkModel& other) const { return !(*this == other); }

private:
    PlatformLinkModel(const QString& name, const std::optional<QString>& iconUrl,
        const std::optional<QString>& iconFile, const QString& clickUrl);

    static const QString _nameKey;
    static const QString _iconUrlKey;
    static const QString _iconFileKey;
    static const QString _clickUrlKey;

    QString m_name;
    std::optional<QString> m_iconUrl;
    std::optional<QString> m_iconFile;
    QString m_clickUrl;
};
