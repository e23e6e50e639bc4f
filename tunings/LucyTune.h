/*
 * Declares LucyTune, an AppWindow visible at start with only a constructor.
 */
#pragma once

#include "app/AppWindow.h"

class LucyTune : public AppWindow, public SingleWindow<LucyTune> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    LucyTune();
};
