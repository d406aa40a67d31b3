// What a launch shows when the machine's one client is another user's.
#include "AnotherUserNotice.h"
#include "Application.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTranslator>
#include <gtest/gtest.h>

// One launch: whether standard error is a terminal, environment entries written as "NAME=value",
// and whether wantsWindow must answer that a window appears.
struct NoticeWindowCase {
    const char* name;
    bool errorIsTerminal;
    QStringList environment;
    bool window;
};

class AnotherUserNoticeWindowTest : public ::testing::TestWithParam<NoticeWindowCase> { };

TEST_P(AnotherUserNoticeWindowTest, ShownOnlyWhereSomeoneSeesItAndNoTerminalDoes)
{
    QProcessEnvironment environment;
    // Splits each entry at its first '=': "DISPLAY=:0" gives DISPLAY and ":0", and "DISPLAY="
    // gives an empty value, which the EmptyDisplay case expects to count as no desktop.
    for (const QString& entry : GetParam().environment) {
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    EXPECT_EQ(AnotherUserNotice::wantsWindow(GetParam().errorIsTerminal, environment), GetParam().window);
}

// In these cases a window appears only with a non-empty DISPLAY or WAYLAND_DISPLAY, no terminal,
// and QT_QPA_PLATFORM unset or xcb; offscreen and minimal suppress it even where a display is set.
INSTANTIATE_TEST_SUITE_P(Launches, AnotherUserNoticeWindowTest,
    ::testing::Values(NoticeWindowCase { "MenuOnX11", false, { QStringLiteral("DISPLAY=:0") }, true },
        NoticeWindowCase { "MenuOnWayland", false, { QStringLiteral("WAYLAND_DISPLAY=wayland-0") }, true },
        NoticeWindowCase { "Terminal", true, { QStringLiteral("DISPLAY=:0") }, false },
        NoticeWindowCase { "NoDesktop", false, {}, false },
        NoticeWindowCase { "EmptyDisplay", false, { QStringLiteral("DISPLAY=") }, false },
        NoticeWindowCase {
            "Offscreen", false, { QStringLiteral("DISPLAY=:0"), QStringLiteral("QT_QPA_PLATFORM=offscreen") }, false },
        NoticeWindowCase {
            "Minimal", false, { QStringLiteral("DISPLAY=:0"), QStringLiteral("QT_QPA_PLATFORM=minimal") }, false },
        NoticeWindowCase {
            "Xcb", false, { QStringLiteral("DISPLAY=:0"), QStringLiteral("QT_QPA_PLATFORM=xcb") }, true }),
    [](const ::testing::TestParamInfo<NoticeWindowCase>& info) { return std::string(info.param.name); });

// A catalogue language and the notice text expected in it, as UTF-8.
struct NoticeTextCase {
    const char* name;
    QLocale::Language language;
    const char* text;
};

class AnotherUserNoticeTextTest : public ::testing::TestWithParam<NoticeTextCase> { };

TEST_P(AnotherUserNoticeTextTest, WindowSaysWhyNothingOpens)
{
    QTranslator translator;
    // The translator is installed only while makeWindow builds the window, so its text is
    // translated there, then removed before the checks so that later tests do not see it.
    ASSERT_TRUE(Application::loadCatalogue(translator, QLocale(GetParam().language), QStringLiteral("vpnclient")));
    QCoreApplication::installTranslator(&translator);
    const std::unique_ptr<QMessageBox> window = AnotherUserNotice::makeWindow();
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(window->text(), QString::fromUtf8(GetParam().text));
    // The title is not translated: both languages expect the same product name.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumenharbor"));
    EXPECT_EQ(window->icon(), QMessageBox::Information);
    // button() gives a null pointer when the window has no Close button, which fails this check.
    EXPECT_TRUE(window->button(QMessageBox::Close)) << "the user can dismiss it";
}

INSTANTIATE_TEST_SUITE_P(Languages, AnotherUserNoticeTextTest,
    ::testing::Values(NoticeTextCase { "English", QLocale::English, "Lumenharbor is already running for another user" },
        NoticeTextCase { "Russian", QLocale::Russian, "Lumenharbor уже запущен другим пользователем" }),
    [](const ::testing::TestParamInfo<NoticeTextCase>& info) { return std::string(info.param.name); });
