#include "ScopedSettingsManagerQA.h"

#include "core/SettingsManagerQA.h"

ScopedSettingsManagerQA::ScopedSettingsManagerQA()
{
    SettingsManagerQA::enable();
}

ScopedSettingsManagerQA::~ScopedSettingsManagerQA()
{
    SettingsManagerQA::clear();
    SettingsManagerQA::enabled = false;
}

void ScopedSettingsManagerQA::set(const QString& key, const QVariant& value) const
{
    SettingsManagerQA::setVariant(key, value);
}

void ScopedSettingsManagerQA::setDateTime(const QString& key, const QDateTime& value) const
{
    SettingsManagerQA::setDateTime(key, value);
}

void ScopedSettingsManagerQA::setEmpty(const QString& key) const
{
    SettingsManagerQA::setEmpty(key);
}

bool ScopedSettingsManagerQA::has(const QString& key) const
{
    return SettingsManagerQA::hasKey(key);
}

QVariant ScopedSettingsManagerQA::value(const QString& key) const
{
    return SettingsManagerQA::values.value(key);
}
