// A bare Qt Widgets window of the main window's size, built the same way, as the baseline for the
// start-up time and memory of the real program (scripts/measure-startup.sh).
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(802, 500);
    window.show();
    return QApplication::exec();
}
