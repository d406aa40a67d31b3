#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

// Test double of the settings store: when enabled, every SettingsManager of the process works on
// an in-memory table instead of the settings file. Reading a key that was never registered is a
// programming error and raises std::runtime_error.
class SettingsManagerQA {
public:
    static bool enabled;
    // A key is registered when present, even with an invalid (empty) value.
    static QHash<QString, QVariant> values;

    // Switches the whole process to the table and empties it.
    static void enable();
    // Empties the table; the mode stays.
    static void clear();

    static bool hasKey(const QString& key);
    static void remove(const QString& key);
    static void setEmpty(const QString& key);

    // Register the key with the value, encoded as SettingsManager's setters encode it.
    static void setVariant(const QString& key, const QVariant& value);
    static void setString(const QString& key, const QString& value);
    static void setByteArray(const QString& key, const QByteArray& value);
    static void setBool(const QString& key, bool value);
    static void setInt(const QString& key, int value);
    static void setDateTime(const QString& key, const QDateTime& value);

    // The registered value; logs "QA: Setting '<key>' is not registered" as a critical message
    // and throws std::runtime_error("attempt to use unregistered setting") for any other key.
    static QVariant value(const QString& key);
    // Unregisters every key that starts with the prefix (letter case counts).
    static void removeKeys(const QString& prefix);
};
