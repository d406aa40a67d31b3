#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Switches the process to SettingsManagerQA's in-memory table for the object's lifetime and back
// to the settings file afterwards, with an empty table either way.
class ScopedSettingsManagerQA {
public:
    ScopedSettingsManagerQA();
    ~ScopedSettingsManagerQA();
    ScopedSettingsManagerQA(const ScopedSettingsManagerQA&) = delete;
    ScopedSettingsManagerQA& operator=(const ScopedSettingsManagerQA&) = delete;

    // Registers keys the way SettingsManager's setters would write them.
    void set(const QString& key, const QVariant& value) const;
    void setDateTime(const QString& key, const QDateTime& value) const;
    void setEmpty(const QString& key) const;
    bool has(const QString& key) const;
    // The registered value, or an invalid variant (never throws).
    QVariant value(const QString& key) const;
};
