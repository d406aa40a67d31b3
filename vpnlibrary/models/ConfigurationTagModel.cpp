/*
 * Holds a tag's name and colour, built only through create(), which rejects an empty value or a
 * colour that TagColor::isValid refuses. serialize() writes both under "name" and "color", and
 * deserialize() sends them back through create(), so a stored map missing either key gives an
 * empty result.
 */
#include "models/ConfigurationTagModel.h"

#include "models/TagColor.h"

const QString ConfigurationTagModel::_nameKey = QStringLiteral("name");
const QString ConfigurationTagModel::_colorKey = QStringLiteral("color");

ConfigurationTagModel::ConfigurationTagModel(const QString& name, const QString& color)
    : m_name(name)
    , m_color(color)
{
}

std::optional<ConfigurationTagModel> ConfigurationTagModel::create(const QString& name, const QString& color)
{
    if (name.isEmpty() || color.isEmpty() || !TagColor::isValid(color)) {
        return std::nullopt;
    }
    return ConfigurationTagModel(name, color);
}

QVariantMap ConfigurationTagModel::serialize() const
{
    return { { _nameKey, m_name }, { _colorKey, m_color } };
}

std::optional<ConfigurationTagModel> ConfigurationTagModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_nameKey).toString(), map.value(_colorKey).toString());
}

bool ConfigurationTagModel::operator==(const ConfigurationTagModel& other) const
{
    return m_name == other.m_name && m_color == other.m_color;
}
