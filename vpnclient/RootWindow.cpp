#include "RootWindow.h"

RootWindow::RootWindow(QWindow* parent)
    : BaseRootWindow(parent)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("Lumenharbor"));
}

void RootWindow::forceActivateWindow()
{
    // Hiding first makes window managers that ignore activation requests map it anew on top.
    hide();
    showNormal();
    raise();
    requestActivate();
}
