#pragma once

#include "app/AppWindow.h"

class Help : public AppWindow, public SingleWindow<Help> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    Help();
};
