/*
 * Maps a locale to a layout direction by its language alone: a fixed list of eleven languages,
 * such as Urdu, gives right-to-left, and every other language left-to-right.
 */
#include "ApplicationLayout.h"

#include <algorithm>
#include <array>

bool ApplicationLayout::isRightToLeft(QLocale::Language language)
{
    static constexpr std::array<QLocale::Language, 11> rightToLeft { QLocale::Arabic, QLocale::Hausa, QLocale::Hebrew,
        QLocale::Kashmiri, QLocale::Kurdish, QLocale::Pashto, QLocale::Persian, QLocale::Urdu, QLocale::Yiddish,
        QLocale::Divehi, QLocale::Aramaic };
    return std::find(rightToLeft.begin(), rightToLeft.end(), language) != rightToLeft.end();
}

Qt::LayoutDirection ApplicationLayout::directionFor(const QLocale& locale)
{
    return isRightToLeft(locale.language()) ? Qt::RightToLeft : Qt::LeftToRight;
}
