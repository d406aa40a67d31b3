#include "Application.h"
#include "ApplicationLayout.h"

#include <QTranslator>
#include <gtest/gtest.h>

struct DirectionCase {
    QLocale::Language language;
    Qt::LayoutDirection expected;
};

class ApplicationLayoutTest : public ::testing::TestWithParam<DirectionCase> { };

TEST_P(ApplicationLayoutTest, DirectionFollowsLanguage)
{
    EXPECT_EQ(ApplicationLayout::isRightToLeft(GetParam().language), GetParam().expected == Qt::RightToLeft);
}

TEST(ApplicationLayoutLocaleTest, SystemLocaleDecides)
{
    EXPECT_EQ(ApplicationLayout::directionFor(QLocale(QLocale::Hebrew, QLocale::Israel)), Qt::RightToLeft);
    EXPECT_EQ(ApplicationLayout::directionFor(QLocale(QLocale::English, QLocale::UnitedStates)), Qt::LeftToRight);
}

INSTANTIATE_TEST_SUITE_P(Languages, ApplicationLayoutTest,
    ::testing::Values(DirectionCase { QLocale::Arabic, Qt::RightToLeft },
        DirectionCase { QLocale::Hausa, Qt::RightToLeft }, DirectionCase { QLocale::Hebrew, Qt::RightToLeft },
        DirectionCase { QLocale::Kashmiri, Qt::RightToLeft }, DirectionCase { QLocale::Kurdish, Qt::RightToLeft },
        DirectionCase { QLocale::Pashto, Qt::RightToLeft }, DirectionCase { QLocale::Persian, Qt::RightToLeft },
        DirectionCase { QLocale::Urdu, Qt::RightToLeft }, DirectionCase { QLocale::Yiddish, Qt::RightToLeft },
        DirectionCase { QLocale::Divehi, Qt::RightToLeft }, DirectionCase { QLocale::Aramaic, Qt::RightToLeft },
        DirectionCase { QLocale::English, Qt::LeftToRight }, DirectionCase { QLocale::Russian, Qt::LeftToRight },
        DirectionCase { QLocale::Turkish, Qt::LeftToRight }, DirectionCase { QLocale::Sindhi, Qt::LeftToRight }));

TEST(ApplicationCatalogueTest, PicksLocaleCatalogueOrFallsBack)
{
    for (const QString& name : { QStringLiteral("vpnclient"), QStringLiteral("vpnlibrary") }) {
        QTranslator russian;
        ASSERT_TRUE(Application::loadCatalogue(russian, QLocale(QLocale::Russian, QLocale::Russia), name));
        EXPECT_EQ(russian.filePath(), QStringLiteral(":/%1_ru.qm").arg(name));
        EXPECT_EQ(russian.language(), QStringLiteral("ru_RU"));

        QTranslator japanese;
        ASSERT_TRUE(Application::loadCatalogue(japanese, QLocale(QLocale::Japanese, QLocale::Japan), name));
        EXPECT_EQ(japanese.filePath(), QStringLiteral(":/%1.qm").arg(name));
    }
}

TEST(ApplicationCatalogueTest, RussianCatalogueTranslates)
{
    QTranslator russian;
    ASSERT_TRUE(
        Application::loadCatalogue(russian, QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("vpnclient")));
    EXPECT_EQ(russian.translate("View", "LOGOUT"), QStringLiteral("ВЫЙТИ"));
}
