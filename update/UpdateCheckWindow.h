#pragma once
// The self-test window: shows the running version and starts the update check.

#include "frame/AppWindow.h"

class QLabel;
class QPushButton;

class UpdateCheckWindow : public AppWindow, public SingleWindow<UpdateCheckWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    UpdateCheckWindow();

    QLabel* StaticText1;
    QLabel* StaticText2;
    QPushButton* PushButton1;

    void Event_Open() override;
    void StaticText2_Open();
    void PushButton1_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
