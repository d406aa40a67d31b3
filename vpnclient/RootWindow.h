#pragma once

#include "BaseRootWindow.h"

// The client's top-level window as QML creates it: without system decoration (the QML title bar
// replaces it).
class RootWindow : public BaseRootWindow {
    Q_OBJECT

public:
    explicit RootWindow(QWindow* parent = nullptr);

    Q_INVOKABLE void forceActivateWindow() override;
};
