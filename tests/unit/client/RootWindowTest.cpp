// The root window on an X server: the locked size, the hand-over from a second launch and the
// tray probe cycle with the real client program as the probe.
#include "RootWindow.h"
#include "ipc/ApplicationController.h"
#include "ipc/NameSuffix.h"

#include "TestPaths.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The probe is the client program: the test executable itself must not be started as one.
class ProbedRootWindow : public RootWindow {
protected:
    QString trayProbeProgram() const override { return TestPaths::program(QStringLiteral("lumenharbor")); }
};

QTimer* retryTimer(QObject& window)
{
    return window.findChild<QTimer*>(QStringLiteral("trayProbeTimer"));
}

bool waitForRetryTimer(QObject& window)
{
    for (int i = 0; i < 150 && !retryTimer(window); ++i) {
        QSignalSpy never(&window, &QObject::objectNameChanged);
        never.wait(100);
    }
    return retryTimer(window) != nullptr;
}

} // namespace

TEST(RootWindowTest, FixedSizeIsSetOnceAndLocks)
{
    ProbedRootWindow window;
    QSignalSpy width(&window, &BaseRootWindow::fixedWidthChanged);
    QSignalSpy height(&window, &BaseRootWindow::fixedHeightChanged);
    window.setFixedWidth(360);
    window.setFixedWidth(360);
    window.setFixedHeight(640);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(width.at(0).at(0).toInt(), 360);
    EXPECT_EQ(height.count(), 1);
    EXPECT_EQ(window.minimumWidth(), 360);
    EXPECT_EQ(window.maximumWidth(), 360);
    EXPECT_EQ(window.minimumHeight(), 640);
    EXPECT_EQ(window.maximumHeight(), 640);
    EXPECT_EQ(window.width(), 360);
    EXPECT_EQ(window.flags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(window.title(), QStringLiteral("Lumenharbor"));
}

TEST(RootWindowTest, SecondLaunchShowsTheHiddenWindow)
{
    ProbedRootWindow window;
    window.setFixedWidth(360);
    window.setFixedHeight(640);
    ASSERT_FALSE(window.isVisible());
    QSignalSpy exposed(&window, &QWindow::visibleChanged);
    // What a second launch sends; it waits for the window's channel to take it.
    ApplicationController::fireShowWindow(NameSuffix::fromEnvironment());
    ASSERT_TRUE(exposed.count() > 0 || exposed.wait(5000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.visibility(), QWindow::Windowed);
}

TEST(RootWindowTest, TitleBarMoveFollowsThePointerUntilRelease)
{
    // Bare Xvfb has no window manager, so the desktop's own move is not offered and the window
    // moves itself by the pointer's global travel.
    ProbedRootWindow window;
    window.setFixedWidth(360);
    window.setFixedHeight(640);
    window.setPosition(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.position();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    window.startMove();
    // Each move is reported relative to where the window is by then; the travel counts once.
    QTest::mouseMove(&window, QPoint(70, 40));
    EXPECT_EQ(window.position(), start + QPoint(50, 30));
    QTest::mouseMove(&window, QPoint(30, 20));
    EXPECT_EQ(window.position(), start + QPoint(60, 40));
    // The pointer holds its place on the window while it moves.
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseMove(&window, QPoint(200, 200));
    EXPECT_EQ(window.position(), start + QPoint(60, 40)) << "a release ends the move";
}

TEST(RootWindowTest, FirstProbeRunsATenthOfASecondAfterConstruction)
{
    ProbedRootWindow window;
    QTimer* first = window.findChild<QTimer*>(QStringLiteral("firstTrayProbeTimer"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isSingleShot());
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->interval(), 100);
    // It probes once and goes; bare Xvfb has no tray, so the answer arms the retry.
    QSignalSpy gone(first, &QObject::destroyed);
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_TRUE(waitForRetryTimer(window));
}

TEST(RootWindowTest, WithoutTrayProbesAgainEveryFiveSeconds)
{
    ProbedRootWindow window;
    QSignalSpy tray(&window, &BaseRootWindow::showTrayIcon);
    // The first probe runs 100 ms after construction; bare Xvfb has no tray.
    ASSERT_TRUE(waitForRetryTimer(window));
    QTimer* timer = retryTimer(window);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_EQ(tray.count(), 0);

    // Its timeout probes again, which arms the next wait.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "deleteLater"));
    QSignalSpy gone(timer, &QObject::destroyed);
    ASSERT_TRUE(gone.wait(5000));
    ASSERT_TRUE(waitForRetryTimer(window));
    EXPECT_EQ(tray.count(), 0);
}

TEST(RootWindowTest, TrayAnswerReachesQml)
{
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), QStringList());
    ASSERT_TRUE(trayer.waitForStarted());
    // The probe runs 100 ms after the window is made: let trayer claim the tray first, or the
    // first probe finds none and the answer only comes with the retry five seconds later.
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    ProbedRootWindow window;
    QSignalSpy tray(&window, &BaseRootWindow::showTrayIcon);
    EXPECT_TRUE(tray.wait(15000));
    EXPECT_EQ(retryTimer(window), nullptr);
    trayer.terminate();
    trayer.waitForFinished();
}
