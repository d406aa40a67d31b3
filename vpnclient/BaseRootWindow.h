#pragma once

#include <QQuickWindow>
#include <QString>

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

signals:
    void fixedWidthChanged(int fixedWidth);
    void fixedHeightChanged(int fixedHeight);
    // The desktop has a system tray; emitted once per positive probe.
    void showTrayIcon();

protected:
    // The program started with "--test-tray-icon": this program itself.
    virtual QString trayProbeProgram() const;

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
};
