#pragma once

#include <QLocale>
#include <Qt>

// The application's layout direction follows the language of the system locale.
class ApplicationLayout {
public:
    static bool isRightToLeft(QLocale::Language language);
    static Qt::LayoutDirection directionFor(const QLocale& locale);
};
