// Printing the help: laying the text out for the printer and writing every sheet, here into a PDF file,
// so Print Help returns at once after the print dialog.
#include "logic/help/HelpPageLayout.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

static QString helpHtml()
{
    QFile file(QStringLiteral(":/help.html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

static void BM_PrintHelpToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    QTextDocument text;
    text.setHtml(helpHtml());
    const HelpPageLayout layout{QSizeF(QPageSize(QPageSize::A4).sizePoints()), false};
    qsizetype sheets = 0;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("help.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        QPainter painter(&writer);
        sheets = printSheets(painter, [&writer] { return writer.newPage(); }, text, layout, QStringLiteral("9:41, 5/3/24")).size();
        painter.end();
    }
    state.counters["sheets"] = double(sheets);
}
BENCHMARK(BM_PrintHelpToPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
