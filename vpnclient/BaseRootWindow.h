#pragma once

#include <QPoint>
#include <QQuickWindow>
#include <QString>

#include <optional>

class ApplicationController;

// The platform side of the client's top-level window: a size locked by QML, the start-minimised
// flag, coming to the front when a second launch asks, and finding out through a probe process
// whether the desktop offers a system tray. Owns the server end of the instance command channel.
class BaseRootWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool startMinimized READ getStartMinimized CONSTANT)
    Q_PROPERTY(int fixedWidth READ getFixedWidth WRITE setFixedWidth NOTIFY fixedWidthChanged)
    Q_PROPERTY(int fixedHeight READ getFixedHeight WRITE setFixedHeight NOTIFY fixedHeightChanged)

public:
    static constexpr int firstTrayProbeDelay = 100;
    static constexpr int trayProbeRetryDelay = 5000;

    explicit BaseRootWindow(QWindow* parent = nullptr);

    // Set before any window exists (from "--tray" on the command line).
    static void setStartMinimized();
    static bool getStartMinimized();

    int getFixedWidth() const { return m_fixedWidth; }
    int getFixedHeight() const { return m_fixedHeight; }
    void setFixedWidth(int width);
    void setFixedHeight(int height);

    Q_INVOKABLE virtual void forceActivateWindow();
    // The server end of the instance channel, listening while the window exists.
    ApplicationController* controller() const { return m_controller; }
    // Called from a press in the title bar: the window follows the pointer until the button is
    // released. The desktop moves it where it can (the only way on Wayland, and exact on X11);
    // otherwise it moves by the pointer's global travel since the press.
    Q_INVOKABLE void startMove();

signals:
    void fixedWidthChanged(int fixedWidth);
    void fixedHeightChanged(int fixedHeight);
    // The desktop has a system tray; emitted once per positive probe.
    void showTrayIcon();

protected:
    // The program started with "--test-tray-icon": this program itself.
    virtual QString trayProbeProgram() const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void testTrayIcon();
    void waitAndTestTrayIcon();

private:
    // One probe after the delay, by a single-shot timer child of that name.
    void probeTrayIconLater(int delayMs, const QString& timerName);

    static bool s_startMinimized;

    int m_fixedWidth = 0;
    int m_fixedHeight = 0;
    ApplicationController* m_controller;
    QPoint m_lastPressPosition;
    // The pointer's place relative to the window during a move the window makes itself.
    std::optional<QPoint> m_moveOffset;
};
