/*
 * Checks a colour text in one of two ways, chosen by a leading '#'. A hex form must have one of
 * five digit counts and only hexadecimal digits. A name is lowered and stripped of spaces and
 * tabs, then looked up by binary search in the sorted name table.
 */
#include "models/TagColor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Sorted, for a binary search.
const char* const namedColors[] = { "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque",
    "black", "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate",
    "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray",
    "darkgreen", "darkgrey", "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred",
    "darksalmon", "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise", "darkviolet",
    "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite", "forestgreen", "fuchsia",
    "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow", "grey", "honeydew", "hotpink",
    "indianred", "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon", "lightblue",
    "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink",
    "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue", "lightyellow",
    "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple",
    "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue",
    "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab", "orange", "orangered",
    "orchid", "palegoldenrod", "palegreen", "paleturquoise", "palevioletred", "papayawhip", "peachpuff", "peru", "pink",
    "plum", "powderblue", "purple", "red", "rosybrown", "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen",
    "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen",
    "steelblue", "tan", "teal", "thistle", "tomato", "transparent", "turquoise", "violet", "wheat", "white",
    "whitesmoke", "yellow", "yellowgreen" };

// ASCII only: the three ranges are compared directly, so no digit from another script passes.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isHexColor(const QString& color)
{
    // The '#' is not counted. "#abc" has 3 digits and passes, while "#abcd" has 4 and fails.
    const int digits = color.size() - 1;
    if (digits != 3 && digits != 6 && digits != 8 && digits != 9 && digits != 12) {
        return false;
    }
    return std::all_of(color.cbegin() + 1, color.cend(), isHexDigit);
}

bool isNamedColor(const QString& color)
{
    QByteArray name;
    // Spaces and tabs are skipped anywhere, so "Alice Blue" becomes "aliceblue". An empty or
    // all-blank text leaves an empty name, which matches no table entry.
    for (const QChar c : color) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            continue;
        }
        // The ASCII test comes first, so only ASCII letters pass and the cast to char below loses
        // no bits. A digit or hyphen rejects the whole text.
        if (c.unicode() > 0x7f || !c.isLetter()) {
            return false;
        }
        name.append(static_cast<char>(c.toLower().unicode()));
    }
    // The table must stay in strcmp order for this comparator; a name added out of order makes the
    // search miss entries without any error. name.constData() is null-terminated, as strcmp needs.
    return std::binary_search(std::cbegin(namedColors), std::cend(namedColors), name.constData(),
        [](const char* left, const char* right) { return std::strcmp(left, right) < 0; });
}

} // namespace

bool TagColor::isValid(const QString& color)
{
    // Only a '#' at the very start selects the hex form. " #fff" goes to the name check and fails
    // on the '#'.
    if (color.startsWith(QLatin1Char('#'))) {
        return isHexColor(color);
    }
    return isNamedColor(color);
}
