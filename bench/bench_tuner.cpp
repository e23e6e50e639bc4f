// The tuner's cost: analysing one second of input (a steady tone, and silence) with the detector and
// the needle. The time per iteration over one second is the share of one core the tuner needs while
// listening; the goal is under 3 %.
#include "logic/tuner/PitchDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
std::vector<float> oneSecond(double frequency)
{
    std::vector<float> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = frequency > 0 ? 0.4f * float(std::sin(2 * M_PI * frequency * double(i) / 44100)) : 0.0f;
    return samples;
}

void analyse(benchmark::State& state, double frequency)
{
    PitchSettings settings;
    settings.hopSize = unsigned(state.range(0));
    PitchDetector detector(settings);
    PitchNeedle needle;
    const std::vector<float> samples = oneSecond(frequency);
    for (auto _ : state) {
        // Delivered as the sound server does, 256 samples at a time.
        for (std::size_t at = 0; at < samples.size(); at += 256)
            for (const PitchReading& r : detector.feed(samples.data() + at, std::min<std::size_t>(256, samples.size() - at)))
                needle.update(r);
        benchmark::DoNotOptimize(needle.frequency());
    }
    state.counters["core%"] = benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE(analyse, tone_E1, 41.2)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(analyse, tone_A2, 110.0)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(analyse, tone_A5, 880.0)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(analyse, silence, 0.0)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
