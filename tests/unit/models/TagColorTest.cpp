// The tag colour check against QColor, which the records used before and which the client still
// draws with: both must take the same texts.
#include "models/TagColor.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

TEST(TagColorTest, TakesWhatQColorTakes)
{
    QStringList texts = { "#0f0", "#00ff00", "#8000ff00", "#000fff000", "#0000ffff0000", "#ABCDEF", "#aBc", "#", "#0",
        "#00", "#0000", "#00000", "#0000000", "#0000000000", "#00000000000", "#0000000000000", "#00gg00", "#00ff0g",
        "# 00ff00", "#00ff00 ", "00ff00", "red", "RED", "Steel Blue", "steel\tblue", " red ", "transparent",
        "Transparent", "fast", "no colour", "", " ", "#2e7d32", "#ffb300", "#8e24aa", "#546e7a", "steelblue", "reds",
        "re", "grey", "gray", "darkgrey", "red1", "red-", "#\u0660\u0661\u0662" };
    for (const QString& name : QColor::colorNames()) {
        texts << name << name.toUpper() << name.left(name.size() - 1) << name + QStringLiteral("x");
        texts << name.left(2) + QStringLiteral(" \t ") + name.mid(2);
    }
    for (const QString& text : qAsConst(texts)) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TagColor::isValid(text), QColor::isValidColor(text));
    }
}

// QColor reads a name as Latin-1 and stops at the first character outside it, so "red" followed
// by such a character and anything at all passes there; not here.
TEST(TagColorTest, RefusesNamesWithCharactersBeyondLatin1)
{
    const QString text = QStringLiteral("red\u4e00anything");
    EXPECT_FALSE(TagColor::isValid(text));
    EXPECT_FALSE(TagColor::isValid(QStringLiteral("r\u00e9d")));
    EXPECT_FALSE(TagColor::isValid(QStringLiteral("\uff52\uff45\uff44"))); // full-width letters
}
