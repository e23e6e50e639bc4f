#pragma once
// The help window: the program's user help as one read-only, scrollable text. The same text is what
// Print Help prints.

#include "frame/AppWindow.h"

class QTextEdit;

class Help : public AppWindow, public SingleWindow<Help> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    Help();

    // The help text, as the program ships it (a compiled-in resource).
    static QString helpText();

    QTextEdit* EditField1;
};
