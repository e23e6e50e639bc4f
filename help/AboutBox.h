#pragma once

#include "app/AppWindow.h"

class AboutBox : public AppWindow, public SingleWindow<AboutBox> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    AboutBox();
};
