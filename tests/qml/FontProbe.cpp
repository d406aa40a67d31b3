/*
 * Registers font files and checks whether a family draws a text from its own glyphs, for QML
 * tests.
 */
#include "FontProbe.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

QStringList FontProbe::addApplicationFont(const QString& path) const
{
    const int id = QFontDatabase::addApplicationFont(path);
    return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
}

bool FontProbe::covers(const QString& family, bool bold, const QString& text) const
{
    QFont font(family);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoFontMerging);
    // A family that is not installed resolves to a substitute, so the name check rejects it before
    // any glyph is looked at.
    if (QFontInfo(font).family() != family) {
        return false;
    }
    const QRawFont raw = QRawFont::fromFont(font);
    for (const QChar character : text) {
        if (!raw.supportsCharacter(character)) {
            return false;
        }
    }
    return true;
}
