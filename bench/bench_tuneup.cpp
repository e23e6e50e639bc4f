// The time from a Play Note press to Play returning: the reference check or the note's warning,
// synthesis of the 3-second note, and its hand-over to the audio engine.
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

MainWindow& tuneUpWindow()
{
    static MainWindow& w = [&]() -> MainWindow& {
        MainWindow& window = MainWindow::ref();
        window.TuneUpMode->click();
        return window;
    }();
    return w;
}

} // namespace

// Argument: the waveform button, 0 Sine … 3 Sawtooth.
static void BM_PlayNotePress(benchmark::State& state)
{
    MainWindow& w = tuneUpWindow();
    QRadioButton* waves[] = {w.Sine, w.Square, w.Triangle, w.Sawtooth};
    waves[state.range(0)]->setChecked(true);
    w.A4Freq->setCurrentText(QStringLiteral("445 Hz"));
    for (auto _ : state) {
        w.PlayNote->click();
        state.PauseTiming();
        w.noteTimer->stop();
        w.noteTimerFired();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayNotePress)->ArgName("wave")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
