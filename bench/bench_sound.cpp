// Synthesis and the hand-over of a note to the audio engine. The goal: a 6-second note of any
// waveform in under 2 ms, so that playing a note never delays a beat or a repaint.
#include "sound/AudioEngine.h"
#include "sound/Generators.h"
#include "sound/SampleBuffer.h"
#include "sound/SoundOutput.h"

#include <benchmark/benchmark.h>

// Arguments: waveform, seconds. The frequency is the highest of the note table (D#8 / Eb8), whose
// phase grows fastest.
static void BM_Generate(benchmark::State& state)
{
    const auto waveform = Waveform(state.range(0));
    SampleBuffer buffer = SampleBuffer::forSeconds(double(state.range(1)));
    for (auto _ : state) {
        generate(waveform, 4978.03, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * buffer.size() / SampleBuffer::kBytesPerSample);
}
BENCHMARK(BM_Generate)
    ->ArgNames({"wave", "s"})
    ->ArgsProduct({{int(Waveform::Sine), int(Waveform::Square), int(Waveform::Triangle), int(Waveform::Sawtooth)}, {3, 6}})
    ->Unit(benchmark::kMillisecond);

// The sample-at-a-time definition, for comparison.
static void BM_GenerateReferenceSine6s(benchmark::State& state)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(6.0);
    for (auto _ : state) {
        Synthesis::generateReference(Waveform::Sine, 4978.03, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_GenerateReferenceSine6s)->Unit(benchmark::kMillisecond);

// How long Play of a 6-second note takes to return: converting it and handing it to the callback.
static void BM_Play6s(benchmark::State& state)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(6.0);
    GenerateSine(440.0, buffer);
    EngineSoundOutput output;
    output.SampleRate(Sound::kSampleRate);
    for (auto _ : state)
        output.Play(buffer, buffer.size());
    output.Quiet();
    // The stream behind it: frames per buffer, and the latency the sound server reports.
    const AudioEngine::StreamInfo info = AudioEngine::instance().streamInfo();
    state.counters["stream_running"] = AudioEngine::instance().isRunning();
    state.counters["buffer_frames"] = info.bufferFrames;
    state.counters["server_latency_frames"] = double(info.reportedLatencyFrames);
    state.counters["output_delay_ms"] = double(AudioEngine::instance().outputDelayFrames()) * 1000.0 / Sound::kSampleRate;
}
BENCHMARK(BM_Play6s)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
