// The instrument editor with big tables: reading and writing the data file, opening the editor on a
// 10 MB file, handing the table to the main window, and Add Row (which sorts the whole table).
#include "instruments/InstrumentEditor.h"
#include "logic/instruments/InstrumentFile.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QByteArray kLine("Balalaika\tE3\t164.81\tA3\t220.00\tD4\t293.66\tE4\t329.63\tE4\t329.63\tA4\t440.00\t \n");

// About `megabytes` MB of six-note lines with names that sort in a mixed order.
QByteArray bigFile(int megabytes)
{
    QByteArray bytes;
    const qsizetype lines = qsizetype(megabytes) * 1024 * 1024 / kLine.size();
    bytes.reserve(lines * (kLine.size() + 8));
    for (qsizetype i = 0; i < lines; ++i)
        bytes += QByteArray::number((i * 7919) % 100000) + kLine;
    return bytes;
}

void writeDataFile(const QByteArray& bytes)
{
    QFile file(InstrumentFile::path());
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

void closeEditor()
{
    if (InstrumentEditor* editor = InstrumentEditor::existing()) {
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        delete editor;
    }
}

} // namespace

static void BM_Parse10MB(benchmark::State& state)
{
    const QByteArray bytes = bigFile(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(InstrumentFile::parse(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Parse10MB)->Unit(benchmark::kMillisecond);

static void BM_Write10MB(benchmark::State& state)
{
    const QList<InstrumentRows::Row> rows = InstrumentFile::parse(bigFile(10));
    for (auto _ : state)
        InstrumentFile::write(InstrumentFile::path(), rows);
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_Write10MB)->Unit(benchmark::kMillisecond);

static void BM_OpenEditorDefaultSet(benchmark::State& state)
{
    QFile::remove(InstrumentFile::path());
    for (auto _ : state) {
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.TransferInstrumentData();
        state.PauseTiming();
        closeEditor();
        QFile::remove(InstrumentFile::path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditorDefaultSet)->Unit(benchmark::kMillisecond);

// Program start with a 10 MB file: the editor opens, reads the file and fills the main window's list.
static void BM_OpenEditor10MB(benchmark::State& state)
{
    writeDataFile(bigFile(10));
    for (auto _ : state) {
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.TransferInstrumentData();
        state.PauseTiming();
        closeEditor();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Add Row into a table of `range(0)` rows.
static void BM_AddRow(benchmark::State& state)
{
    QByteArray bytes;
    for (int i = 0; i < state.range(0); ++i)
        bytes += QByteArray::number((i * 7919) % 100000) + kLine;
    writeDataFile(bytes);
    InstrumentEditor& editor = InstrumentEditor::ref();
    editor.IName->setText(QStringLiteral("Horn"));
    editor.Tone1->setText(QStringLiteral("G4"));
    editor.setNoteFrequency(0, 392);
    for (auto _ : state) {
        editor.AddRow->click();
        state.PauseTiming();
        editor.DeleteRow_Action();
        state.ResumeTiming();
    }
    closeEditor();
}
BENCHMARK(BM_AddRow)->Arg(28)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANTA_NO_AUDIO", "1");
    QTemporaryDir preferences;
    qputenv("XDG_CONFIG_HOME", preferences.path().toLocal8Bit());
    QApplication app(argc, argv);
    MainWindow::ref();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
