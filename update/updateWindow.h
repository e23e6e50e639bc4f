/*
 * Declares the update window, an AppWindow that also derives SingleWindow over its own type.
 */
#pragma once

#include "app/AppWindow.h"

class updateWindow : public AppWindow, public SingleWindow<updateWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    updateWindow();
};
