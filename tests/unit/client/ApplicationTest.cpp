/*
 * Tests ApplicationLayout's right-to-left choice by language and by locale,
 * Application::loadCatalogue's choice between a locale's catalogue and the base one in resources,
 * one string of the Russian catalogue, and QmlConsoleLog's routing of QML console output into the
 * log file. Each test stands alone; the console test installs the handler only while the engine
 * runs and uninstalls it before any assertion can return early.
 */
#include "Application.h"
#include "ApplicationLayout.h"
#include "QmlConsoleLog.h"

#include "LogCapture.h"

#include <QFile>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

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

// The list fixes Hausa, Kashmiri and Kurdish as right-to-left and Sindhi as left-to-right, so a
// change to any of these answers fails here.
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
    // Both catalogues the application loads follow the same naming rule.
    for (const QString& name : { QStringLiteral("vpnclient"), QStringLiteral("vpnlibrary") }) {
        QTranslator russian;
        ASSERT_TRUE(Application::loadCatalogue(russian, QLocale(QLocale::Russian, QLocale::Russia), name));
        // A Russian locale loads the catalogue suffixed "_ru", and the translator reports "ru_RU".
        EXPECT_EQ(russian.filePath(), QStringLiteral(":/%1_ru.qm").arg(name));
        EXPECT_EQ(russian.language(), QStringLiteral("ru_RU"));

        QTranslator japanese;
        ASSERT_TRUE(Application::loadCatalogue(japanese, QLocale(QLocale::Japanese, QLocale::Japan), name));
        // Japanese has no catalogue of its own: loadCatalogue still succeeds, with the base
        // catalogue.
        EXPECT_EQ(japanese.filePath(), QStringLiteral(":/%1.qm").arg(name));
    }
}

TEST(ApplicationCatalogueTest, RussianCatalogueTranslates)
{
    QTranslator russian;
    ASSERT_TRUE(
        Application::loadCatalogue(russian, QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("vpnclient")));
    // The source text is a key in the "View" context, not English text, so an untranslated lookup
    // would not produce this string.
    EXPECT_EQ(russian.translate("View", "LOGOUT"), QStringLiteral("ВЫЙТИ"));
}

// The presenters' lifecycle lines come from a script module, a view's from a .qml file: both reach
// the log file at debug level, and a warning stays with Qt's own output.
TEST(QmlConsoleLogTest, ScriptLinesGoThroughTheLogger)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString modulePath = directory.filePath(QStringLiteral("Presenter.mjs"));
    QFile module(modulePath);
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    // A top-level console.log runs as soon as the module is evaluated, that is, on import.
    module.write("console.log(\"Home::Activate\");\nexport const loaded = true;\n");
    module.close();

    // The handler is in place before the module import and Component.onCompleted, so every console
    // line below passes through it.
    QmlConsoleLog::install();
    const LogCapture log;
    QQmlEngine engine;
    EXPECT_FALSE(engine.importModule(modulePath).isError());
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nQtObject { Component.onCompleted: { console.info(\"Login::Deactivate\");"
                      " console.warn(\"kept on standard error\") } }",
        QUrl());
    // Creating the object runs onCompleted, which emits the info and the warning.
    const std::unique_ptr<QObject> object(component.create());
    QmlConsoleLog::uninstall();

    // Checked only after uninstall, so a failed create still leaves Qt's own handler restored; the
    // component's errors say why it failed.
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    const QStringList activate = log.linesContaining(QStringLiteral("Home::Activate"));
    ASSERT_EQ(activate.size(), 1);
    // Only the end of the line is checked: whatever the logger writes before " [QML]" may vary.
    EXPECT_TRUE(activate.constFirst().endsWith(QStringLiteral(" [QML] Home::Activate")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[QML] Login::Deactivate")).size(), 1);
    // The warning must not reach the log file.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("kept on standard error")).isEmpty());
}
