// The program as `orvanta` starts it, with the Offset by Cents and LucyTuning windows then opened the
// way their menu items open them and the instrument table changed (its last row removed, as Delete Row
// does), so that quitting writes all three settings files. The shipped program opens those windows only
// from its menu, which an end-to-end test without a desktop cannot reach.
#include "app/App.h"
#include "app/QuitSignals.h"
#include "instruments/InstrumentEditor.h"
#include "platform/Controls.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setQuitOnLastWindowClosed(false);

    installQuitSignals();
    QTimer::singleShot(0, &App::instance(), [] {
        App::instance().start();
        App::instance()._OffsetbyCentsShowOffsetbyCentsWindow_Action();
        App::instance()._LucyTuningShowLucyTuningWindow_Action();
        InstrumentEditor& editor = App::instance().instrumentEditor();
        if (editor.ListBox1->RowCount() > 0) {
            editor.ListBox1->setListIndex(editor.ListBox1->RowCount() - 1);
            editor.DeleteRow_Action();
        }
    });
    const int result = QApplication::exec();
    App::destroy();
    return result;
}
