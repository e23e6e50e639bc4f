// Synthesis and the hand-over of a note to the audio engine, for the longest note the program plays.
#include "sound/Generators.h"
#include "sound/SampleBuffer.h"
#include "sound/SoundOutput.h"

#include <benchmark/benchmark.h>

static void BM_GenerateSine6s(benchmark::State& state)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(6.0);
    for (auto _ : state) {
        GenerateSine(440.0, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_GenerateSine6s)->Unit(benchmark::kMillisecond);

static void BM_GenerateTriangle6s(benchmark::State& state)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(6.0);
    for (auto _ : state) {
        GenerateTriangle(440.0, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_GenerateTriangle6s)->Unit(benchmark::kMillisecond);

// How long Play of a 6-second note takes to return: converting it and handing it to the callback.
static void BM_Play6s(benchmark::State& state)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(6.0);
    GenerateSine(440.0, buffer);
    EngineSoundOutput output;
    output.SampleRate(44100);
    for (auto _ : state)
        output.Play(buffer, buffer.size());
    output.Quiet();
}
BENCHMARK(BM_Play6s)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
