// Opening tempo maps: a 200-line song map read from its file, and files that are no tempo map refused
// (5 MB of random bytes, refused by its size; 1 MiB of random bytes and 1 MiB of good lines with a bad last
// line, which are read up to where they fail). Each read is one repetition of one iteration, so the
// median and the worst ("max") are those of single opens, the first one included.
#include "logic/metronome/TempoMap.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString written(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// 200 sections of every form: labels, meters, steady, gradual and per-beat tempos, patterns, volumes,
// comments and blank lines between them.
QByteArray songMap()
{
    QByteArray text = "# A long song, one section a line\n\n";
    for (int i = 0; i < 200; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray bars = QByteArray::number(1 + i % 16);
        const QByteArray tempo = QByteArray::number(60 + (i * 7) % 140);
        const QByteArray faster = QByteArray::number(72 + (i * 7) % 140);
        switch (i % 5) {
        case 0: text += "verse " + n + ": 8 4/4 " + tempo + " Xxxx 0.8\n"; break;
        case 1: text += bars + " 6/8 " + tempo + "-" + faster + "\n"; break;
        case 2:
            text += "  chorus " + n + ": 4 7/8 " + tempo + "," + tempo + "," + tempo + "," + faster + "," + faster + ","
                    + faster + "," + faster + "   # the long bar\n";
            break;
        case 3: text += "fill " + n + ": 1 3/4 " + tempo + " X.x\n\n"; break;
        default: text += bars + " 2/2 " + tempo + ".5 0.6\n"; break;
        }
    }
    return text;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20260101);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

QByteArray goodLinesThenBad()
{
    QByteArray text;
    while (text.size() < TempoMap::kMostBytes - 64)
        text += "8 4/4 120-132 Xxxx 0.8\n";
    text += "0 4/4 120\n";
    return text;
}

void open(benchmark::State& state, const QString& path, bool shouldRead)
{
    for (auto _ : state) {
        TempoMap::Error error;
        const std::optional<TempoMap> map = TempoMap::readFile(path, &error);
        if (map.has_value() != shouldRead)
            state.SkipWithError(qPrintable(error.text()));
        benchmark::DoNotOptimize(map);
    }
}

double worst(const std::vector<double>& times) { return *std::max_element(times.begin(), times.end()); }

void singleOpens(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->ComputeStatistics("max", worst)->Unit(
        benchmark::kMillisecond);
}

} // namespace

static void BM_Open200LineMap(benchmark::State& state)
{
    static const QString path = written("song.txt", songMap());
    open(state, path, true);
}
BENCHMARK(BM_Open200LineMap)->Apply(singleOpens);

static void BM_Refuse5MBGarbage(benchmark::State& state)
{
    static const QString path = written("garbage-5MB", randomBytes(5 * 1000 * 1000));
    open(state, path, false);
}
BENCHMARK(BM_Refuse5MBGarbage)->Apply(singleOpens);

static void BM_Refuse1MiBGarbage(benchmark::State& state)
{
    static const QString path = written("garbage-1MiB", randomBytes(TempoMap::kMostBytes));
    open(state, path, false);
}
BENCHMARK(BM_Refuse1MiBGarbage)->Apply(singleOpens);

static void BM_Refuse1MiBBadAtTheEnd(benchmark::State& state)
{
    static const QString path = written("bad-at-the-end", goodLinesThenBad());
    open(state, path, false);
}
BENCHMARK(BM_Refuse1MiBBadAtTheEnd)->Apply(singleOpens);

BENCHMARK_MAIN();
