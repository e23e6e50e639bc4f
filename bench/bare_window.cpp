// A bare Qt Widgets window of the main window's size, built the same way, as the baseline for the
// start-up time and memory of the real program (scripts/measure-startup.sh).
//
// Built a second time as bare_window_text, with one text label and a menu bar of one menu: what
// drawing any text at all costs (fonts found and loaded, text shaped), which the bare window does not
// pay and no window with captions can avoid:
//   scripts/measure-startup.sh build 10 build/bench/bare_window_text Bare
#include <QApplication>
#include <QMainWindow>
#ifdef BARE_WINDOW_TEXT
#include <QLabel>
#include <QMenuBar>
#endif

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(802, 500);
#ifdef BARE_WINDOW_TEXT
    (new QLabel(QStringLiteral("Tempo"), &window))->move(20, 40);
    window.menuBar()->addMenu(QStringLiteral("File"));
#endif
    window.show();
    return QApplication::exec();
}
