/*
 * Declares the Offset by Cents window class, marked visible at start, with one constructor.
 */
#pragma once

#include "app/AppWindow.h"

class OffsetByCents : public AppWindow, public SingleWindow<OffsetByCents> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    OffsetByCents();
};
