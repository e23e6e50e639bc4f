/*
 * Declares the Self Test window, flagged to be visible at start.
 */
#pragma once

#include "app/AppWindow.h"

class selfTest : public AppWindow, public SingleWindow<selfTest> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    selfTest();
};
