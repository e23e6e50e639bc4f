#include "sound/Generators.h"

#include "sound/SampleBuffer.h"

#include <cmath>

namespace {

// The common frame: phase t = (i × frequency) ÷ 44 100 cycles since the note began, for every sample.
// The loop is tight enough that a 6-second note takes a few milliseconds, so it never needs to yield.
template <typename Wave>
void fill(double frequency, SampleBuffer& buffer, Wave wave)
{
    // Whole samples only: a buffer of 1 to 3 bytes is left untouched instead of overrun.
    const qsizetype last = buffer.size() / 4 - 1;
    char* out = buffer.data();
    for (qsizetype i = 0; i <= last; ++i) {
        const double t = (double(i) * frequency) / 44100.0;
        qToBigEndian(float(wave(t)), out + 4 * i);
    }
}

double frac(double x) { return x - std::floor(x); }

} // namespace

void GenerateSine(double frequency, SampleBuffer& buffer)
{
    fill(frequency, buffer, [](double t) { return std::sin(t * 3.14159 * 2.0); });
}

void GenerateSquare(double frequency, SampleBuffer& buffer)
{
    fill(frequency, buffer, [](double t) { return frac(t) > 0.5 ? 1.0 : -1.0; });
}

void GenerateTriangle(double frequency, SampleBuffer& buffer)
{
    fill(frequency, buffer, [](double t) { return 1.0 - 4.0 * std::abs(0.5 - frac(t - 0.25)); });
}

void GenerateSawtooth(double frequency, SampleBuffer& buffer)
{
    fill(frequency, buffer, [](double t) { return 2.0 * frac(t) - 1.0; });
}

void generate(Waveform waveform, double frequency, SampleBuffer& buffer)
{
    switch (waveform) {
    case Waveform::Sine: GenerateSine(frequency, buffer); break;
    case Waveform::Square: GenerateSquare(frequency, buffer); break;
    case Waveform::Triangle: GenerateTriangle(frequency, buffer); break;
    case Waveform::Sawtooth: GenerateSawtooth(frequency, buffer); break;
    }
}
