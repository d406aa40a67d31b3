/*
 * Provides the process-wide flag and key-to-QVariant table that stand in for the settings file.
 * Every typed setter funnels into setVariant(), whose insert replaces any earlier value for the
 * key. value() returns only what was registered and throws for anything else. setDateTime() stores
 * ISO text with milliseconds, so a later value() returns a QString rather than a QDateTime.
 */
#include "core/SettingsManagerQA.h"

#include <QtGlobal>

#include <stdexcept>

bool SettingsManagerQA::enabled = false;
QHash<QString, QVariant> SettingsManagerQA::values;

void SettingsManagerQA::enable()
{
    enabled = true;
    // Enabling also wipes the table, so registrations from an earlier test cannot leak into the
    // next one.
    values.clear();
}

void SettingsManagerQA::clear()
{
    values.clear();
}

bool SettingsManagerQA::hasKey(const QString& key)
{
    return values.contains(key);
}

void SettingsManagerQA::remove(const QString& key)
{
    values.remove(key);
}

void SettingsManagerQA::setEmpty(const QString& key)
{
    // A null QVariant still counts as registered, so value() returns it instead of throwing.
    values.insert(key, QVariant());
}

void SettingsManagerQA::setVariant(const QString& key, const QVariant& value)
{
    values.insert(key, value);
}

void SettingsManagerQA::setString(const QString& key, const QString& value)
{
    setVariant(key, value);
}

void SettingsManagerQA::setByteArray(const QString& key, const QByteArray& value)
{
    setVariant(key, value);
}

void SettingsManagerQA::setBool(const QString& key, bool value)
{
    setVariant(key, value);
}

void SettingsManagerQA::setInt(const QString& key, int value)
{
    setVariant(key, value);
}

void SettingsManagerQA::setDateTime(const QString& key, const QDateTime& value)
{
    // The value is stored as text, e.g. "2024-01-02T03:04:05.678", not as a QDateTime.
    setVariant(key, value.toString(Qt::ISODateWithMs));
}

QVariant SettingsManagerQA::value(const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd()) {
        qCritical("QA: %s", qUtf8Printable(QStringLiteral("Setting '%1' is not registered").arg(key)));
        throw std::runtime_error("attempt to use unregistered setting");
    }
    return *it;
}

void SettingsManagerQA::removeKeys(const QString& prefix)
{
    // erase() hands back the iterator after the removed entry, so the loop only increments when it
    // keeps one. An empty prefix matches every key and empties the table.
    for (auto it = values.begin(); it != values.end();) {
        if (it.key().startsWith(prefix, Qt::CaseSensitive)) {
            it = values.erase(it);
        } else {
            ++it;
        }
    }
}
