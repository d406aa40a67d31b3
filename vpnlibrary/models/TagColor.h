#pragma once

#include <QString>

// The colour texts a tag may carry, checked with Qt Core alone so that the daemon, which shares
// the records, links no GUI module: "#rgb", "#rrggbb", "#aarrggbb", "#rrrgggbbb" and
// "#rrrrggggbbbb" in hexadecimal digits, or one of the SVG colour names (or "transparent") in any
// letter case, spaces and tabs ignored. These are the texts QColor::isValidColor takes.
class TagColor {
public:
    static bool isValid(const QString& color);
};
