// Synthesis, the hand-over of a note to the sound driver, and the mixer's rendering. The goal: a 6-second note of any
// waveform in under 2 ms, so that playing a note never delays a beat or a repaint. The metronome's
// busiest rhythm (210 bpm, six clicks a beat) rendered as the driver does, in blocks, under 1 % of one
// core (an iteration renders one second of sound: 10 ms of processor time for it would be 1 %); a click
// track of 10 minutes in under a second.
#include "logic/sound/ClickSounds.h"
#include "logic/sound/ClickTrack.h"
#include "logic/sound/Generators.h"
#include "logic/sound/Mixer.h"
#include "logic/sound/SampleBuffer.h"
#include "sound/SoundDriver.h"
#include "sound/SoundOutput.h"

#include <memory>
#include <vector>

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

// How long Play of a 6-second note takes to return: converting it and handing it to the driver.
static void BM_Play6s(benchmark::State& state)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(6.0);
    GenerateSine(440.0, buffer);
    EngineSoundOutput output;
    output.SampleRate(Sound::kSampleRate);
    for (auto _ : state)
        output.Play(buffer, buffer.size());
    output.Quiet();
    state.counters["stream_playing"] = SoundDriver::current().playing();
}
BENCHMARK(BM_Play6s)->Unit(benchmark::kMicrosecond);

// What a change costs the driver's thread: going back and rendering the second written ahead again,
// with a note and a click train sounding.
static void BM_MixerRewriteSecond(benchmark::State& state)
{
    Mixer mixer;
    mixer.setClick(std::vector<float>(900, 0.5f));
    mixer.playNote(std::vector<float>(6 * 44100, 0.25f), 44100);
    mixer.startTrain(210);
    mixer.applyCommands();
    std::vector<float> block(44100);
    for (auto _ : state) {
        const std::int64_t at = mixer.position();
        mixer.retempo(210);
        mixer.applyCommands();
        mixer.render(block.data(), 44100);
        mixer.rewindTo(at + 441);
        while (mixer.takeBeatEvent()) {
        }
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_MixerRewriteSecond)->Unit(benchmark::kMicrosecond);

// A second of the busiest rhythm, in blocks of `frames` (441: 10 ms), the beats taken as the interface
// takes them. Arguments: frames a block, subdivisions (1 or 6).
static void BM_MixerRhythmSecond(benchmark::State& state)
{
    const int block = int(state.range(0));
    const ClickSounds::Pair sounds = ClickSounds::sound(ClickSounds::kDefault);
    const ClickSounds::Pair rim = ClickSounds::sound(QStringLiteral("rim"));
    Mixer mixer;
    mixer.setBeatSounds(*sounds.normal, *sounds.accent);
    mixer.setSubdivisionSounds(*rim.normal, *rim.accent);
    mixer.setVolume(0.8f);
    Rhythm rhythm = *Rhythm::grouped({2, 2, 3});
    rhythm.subdivisions = int(state.range(1));
    rhythm.levels[4] = BeatLevel::Soft;
    mixer.startTrain(210, rhythm);
    mixer.applyCommands();
    std::vector<float> out(static_cast<std::size_t>(block));
    for (auto _ : state) {
        for (int at = 0; at < Mixer::kRate; at += block) {
            mixer.render(out.data(), block);
            while (mixer.takeBeatEvent()) {
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixerRhythmSecond)->ArgNames({"block", "subdiv"})->ArgsProduct({{441, 4096}, {1, 6}})->Unit(benchmark::kMicrosecond);

// The same second from a plan that changes its tempo beat by beat (fractional tempos about 210, summed
// from a run's first bar line eight bars back at most), for comparison with the plain train's.
static void BM_MixerPlanSecond(benchmark::State& state)
{
    class Ramp : public BarPlan {
    public:
        Rhythm rhythm;
        PlannedBar bar(std::int64_t n) const override
        {
            PlannedBar b;
            b.rhythm = rhythm;
            for (int i = 0; i < rhythm.beats; ++i)
                b.beatTempo[std::size_t(i)] = 200.25 + double(n % 8) * 1.25 + i * 0.1;
            b.startsRun = n % 8 == 0;
            return b;
        }
    };
    const int block = int(state.range(0));
    const ClickSounds::Pair sounds = ClickSounds::sound(ClickSounds::kDefault);
    const ClickSounds::Pair rim = ClickSounds::sound(QStringLiteral("rim"));
    Mixer mixer;
    mixer.setBeatSounds(*sounds.normal, *sounds.accent);
    mixer.setSubdivisionSounds(*rim.normal, *rim.accent);
    mixer.setVolume(0.8f);
    auto plan = std::make_shared<Ramp>();
    plan->rhythm = *Rhythm::grouped({2, 2, 3});
    plan->rhythm.subdivisions = int(state.range(1));
    mixer.startPlan(plan);
    mixer.applyCommands();
    std::vector<float> out(static_cast<std::size_t>(block));
    for (auto _ : state) {
        for (int at = 0; at < Mixer::kRate; at += block) {
            mixer.render(out.data(), block);
            while (mixer.takeBeatEvent()) {
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixerPlanSecond)->ArgNames({"block", "subdiv"})->ArgsProduct({{441, 4096}, {1, 6}})->Unit(benchmark::kMicrosecond);

// A click track of 10 minutes. Arguments: bpm, subdivisions.
static void BM_ClickTrack10Minutes(benchmark::State& state)
{
    const ClickSounds::Pair sounds = ClickSounds::sound(ClickSounds::kDefault);
    const ClickTrack::Sounds trackSounds{*sounds.normal, *sounds.accent, {}, {}};
    const int bpm = int(state.range(0));
    Rhythm rhythm = Rhythm::standard(4);
    rhythm.subdivisions = int(state.range(1));
    const int bars = 10 * bpm / 4;
    std::size_t frames = 0;
    for (auto _ : state) {
        const std::vector<float> track = ClickTrack::render(rhythm, bpm, bars, trackSounds, 1.0f);
        frames = track.size();
        benchmark::DoNotOptimize(track.data());
    }
    state.counters["seconds"] = double(frames) / Mixer::kRate;
}
BENCHMARK(BM_ClickTrack10Minutes)->ArgNames({"bpm", "subdiv"})->Args({120, 1})->Args({210, 6})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
