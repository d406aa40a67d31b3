/*
 * Implements the platform side of the top-level window. Construction creates the instance-channel
 * controller and routes its show request to forceActivateWindow(). It routes the tray answers to
 * showTrayIcon or to a retry, and schedules the first tray probe after 100 ms; each negative
 * answer schedules another probe 5000 ms later. Pointer events carry a fallback window move for
 * when the desktop refuses a system move.
 */
#include "BaseRootWindow.h"

#include "ipc/ApplicationController.h"
#include "ipc/NameSuffix.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

bool BaseRootWindow::s_startMinimized = false;

BaseRootWindow::BaseRootWindow(QWindow* parent)
    : QQuickWindow(parent)
    , m_controller(new ApplicationController(NameSuffix::fromEnvironment(), this))
{
    setIcon(QIcon(QStringLiteral(":/common-icon.png")));
    connect(m_controller, &ApplicationController::showWindowReceived, this, &BaseRootWindow::forceActivateWindow);
    connect(m_controller, &ApplicationController::systemTrayIconAvailableReceived, this, &BaseRootWindow::showTrayIcon);
    connect(m_controller, &ApplicationController::systemTrayIconUnavailableReceived, this,
        &BaseRootWindow::waitAndTestTrayIcon);
    probeTrayIconLater(firstTrayProbeDelay, QStringLiteral("firstTrayProbeTimer"));
}

void BaseRootWindow::setStartMinimized()
{
    s_startMinimized = true;
}

bool BaseRootWindow::getStartMinimized()
{
    return s_startMinimized;
}

void BaseRootWindow::setFixedWidth(int width)
{
    // An unchanged width emits nothing; setting minimum and maximum to the same value is what
    // locks the size.
    if (width == m_fixedWidth) {
        return;
    }
    m_fixedWidth = width;
    setWidth(width);
    setMinimumWidth(width);
    setMaximumWidth(width);
    emit fixedWidthChanged(width);
}

void BaseRootWindow::setFixedHeight(int height)
{
    if (height == m_fixedHeight) {
        return;
    }
    m_fixedHeight = height;
    setHeight(height);
    setMinimumHeight(height);
    setMaximumHeight(height);
    emit fixedHeightChanged(height);
}

void BaseRootWindow::forceActivateWindow()
{
    // showNormal() comes first, so a minimised or hidden window is restored before it is raised
    // and given focus.
    showNormal();
    raise();
    requestActivate();
    requestUpdate();
}

void BaseRootWindow::startMove()
{
    if (startSystemMove()) {
        return;
    }
    // The fallback offset is the press point relative to the window's corner: a press at (500,300)
    // on a window at (400,250) gives (100,50).
    m_moveOffset = m_lastPressPosition - position();
}

void BaseRootWindow::mousePressEvent(QMouseEvent* event)
{
    // Global positions do not depend on where the window is while it moves, so a move cannot
    // count the same travel twice.
    m_lastPressPosition = event->globalPos();
    // A new press ends any earlier fallback move; only a startMove() after this press starts one.
    m_moveOffset.reset();
    QQuickWindow::mousePressEvent(event);
}

void BaseRootWindow::mouseMoveEvent(QMouseEvent* event)
{
    // With offset (100,50), a pointer at (520,310) puts the window at (420,260).
    if (m_moveOffset && (event->buttons() & Qt::LeftButton)) {
        setPosition(event->globalPos() - *m_moveOffset);
    }
    QQuickWindow::mouseMoveEvent(event);
}

void BaseRootWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_moveOffset.reset();
    QQuickWindow::mouseReleaseEvent(event);
}

QString BaseRootWindow::trayProbeProgram() const
{
    return QCoreApplication::applicationFilePath();
}

void BaseRootWindow::testTrayIcon()
{
    // The probe answers over the instance channel; one that cannot start simply never answers.
    QProcess::startDetached(trayProbeProgram(), { QStringLiteral("--test-tray-icon") });
}

void BaseRootWindow::waitAndTestTrayIcon()
{
    probeTrayIconLater(trayProbeRetryDelay, QStringLiteral("trayProbeTimer"));
}

void BaseRootWindow::probeTrayIconLater(int delayMs, const QString& timerName)
{
    auto* timer = new QTimer(this);
    timer->setObjectName(timerName);
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    connect(timer, &QTimer::timeout, this, &BaseRootWindow::testTrayIcon);
    // The timer deletes itself after firing, so each probe leaves no child behind.
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}
