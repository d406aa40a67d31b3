#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// A coloured label shown with a server entry.
class ConfigurationTagModel {
public:
    // Empty unless the name is non-empty and the colour is a hexadecimal or named colour (TagColor).
    static std::optional<ConfigurationTagModel> create(const QString& name, const QString& color);

    QVariantMap serialize() const;
    static std::optional<ConfigurationTagModel> deserialize(const QVariant& value);

    const QString& getName() const { return m_name; }
    const QString& getColor() const { return m_color; }

    bool operator==(const ConfigurationTagModel& other) const;
    bool operator!=(const ConfigurationTagModel& other) const { return !(*this == other); }

private:
    ConfigurationTagModel(const QString& name, const QString& color);

    static const QString _nameKey;
    static const QString _colorKey;

    QString m_name;
    QString m_color;
};
