#include "logic/tuner/TunerTones.h"

#include "logic/sound/SampleBuffer.h"

#include <algorithm>
#include <cmath>

namespace TunerTones {

namespace {
// The program's sine is sin(t × 3.14159 × 2) (Generators.cpp): asked for f, it sounds at
// f × 3.14159 ÷ π, 0.0015 cent flat. The drone asks for the frequency that sounds as wanted.
constexpr double kProgramPi = 3.14159;

std::vector<float> render(Waveform waveform, double frequency, int count, int rate)
{
    SampleBuffer buffer(qsizetype(count) * SampleBuffer::kBytesPerSample);
    // The generators work at the program's one rate; at another, the same cycles per sample.
    const double asked = frequency * Sound::kSampleRate / rate * (waveform == Waveform::Sine ? M_PI / kProgramPi : 1.0);
    generate(waveform, asked, buffer);
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = buffer.sample(i);
    return samples;
}
} // namespace

int loopSamples(double frequency, int rate)
{
    // A loop of n samples holds n·f/rate cycles. Rounded to the whole number k, it sounds at k·rate/n: off
    // by the fraction of a cycle left over, relative to k. So the loop is the length, of the 220 500 from
    // half a second to six seconds (at 44.1 kHz), that leaves the least over relative to its cycles. The
    // low notes, with the fewest cycles, come off worst: over every note from B0 to C8 at pitch references
    // of 380 to 480 Hz the largest error is 0.0025 cent (at 34.6 Hz); most notes are far closer.
    const int shortest = int(std::ceil(kShortestLoop * rate));
    const int longest = int(std::floor(kLongestLoop * rate));
    int best = shortest;
    double bestError = 1e300;
    for (int n = shortest; n <= longest; ++n) {
        const double cycles = n * frequency / rate;
        const double whole = std::round(cycles);
        if (whole < 1)
            continue;
        const double error = std::abs(cycles - whole) / whole;
        if (error < bestError) {
            bestError = error;
            best = n;
            if (error < 1e-10)
                break; // nothing audible is left to gain
        }
    }
    return best;
}

Loop drone(double frequency, Waveform waveform, double gain, int rate)
{
    Loop loop;
    if (!(frequency > 0) || !(frequency < rate / 2.0) || rate <= 0)
        return loop;
    const int count = loopSamples(frequency, rate);
    loop.cycles = std::max(1, int(std::lround(count * frequency / rate)));
    // Exactly `cycles` cycles in `count` samples: the sample after the last is the first again, so the
    // joint is no different from any other step of the wave.
    loop.frequency = double(loop.cycles) * rate / count;
    loop.samples = render(waveform, loop.frequency, count, rate);
    const float g = float(std::clamp(gain, 0.0, 1.0));
    for (float& s : loop.samples)
        s *= g;
    return loop;
}

double volumeGain(int percent)
{
    const double share = std::clamp(percent, 0, 100) / 100.0;
    return share * share;
}

std::vector<float> chime(int rate)
{
    const int count = int(0.3 * rate);
    const std::vector<float> low = render(Waveform::Sine, 1318.51, count, rate);  // E6
    const std::vector<float> high = render(Waveform::Sine, 1975.53, count, rate); // B6
    std::vector<float> samples(static_cast<std::size_t>(count));
    const double attack = 0.005 * rate;
    for (int i = 0; i < count; ++i) {
        const double rise = std::min(1.0, i / attack);
        const double fall = std::exp(-double(i) / (0.07 * rate));
        const double end = std::min(1.0, double(count - 1 - i) / attack); // the last samples fade to silence
        const double envelope = kChimePeak * rise * fall * end;
        samples[std::size_t(i)] = float(envelope * (0.6 * low[std::size_t(i)] + 0.4 * high[std::size_t(i)]));
    }
    return samples;
}

} // namespace TunerTones
