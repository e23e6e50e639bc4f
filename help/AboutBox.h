#pragma once
// The about box: the program's name, version and credits, a mail link to the author and the maker's
// web site.

#include "frame/AppWindow.h"

class QLabel;
class QPushButton;

class AboutBox : public AppWindow, public SingleWindow<AboutBox> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    AboutBox();

    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QLabel* StaticText4;
    QPushButton* PushButton1;
    QPushButton* PushButton2;

    void Event_Open() override;
    void StaticText4_Open();
    void PushButton1_Action();
    void PushButton2_Action();
};
