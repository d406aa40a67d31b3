#pragma once

#include <QObject>
#include <QStringList>

// What QML cannot ask about a font: the families a font file registers, and whether a family
// has its own glyphs for a text (not a fallback font's).
class FontProbe : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // QFontDatabase::addApplicationFont for a resource path; empty when the file does not load.
    Q_INVOKABLE QStringList addApplicationFont(const QString& path) const;
    Q_INVOKABLE bool covers(const QString& family, bool bold, const QString& text) const;
};
