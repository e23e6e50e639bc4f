#pragma once

#include "app/AppWindow.h"

class InstrumentData : public AppWindow, public SingleWindow<InstrumentData> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = false;
    InstrumentData();
    // Copies the instrument table into the main window's instrument list.
    void TransferInstrumentData();
};
