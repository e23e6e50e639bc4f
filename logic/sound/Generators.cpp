#include "logic/sound/Generators.h"

#include "logic/sound/SampleBuffer.h"
#include "logic/sound/SampleRate.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

// Every sample is defined by plain double arithmetic:
//   t = (i × frequency) ÷ 44 100            cycles since the note began
//   sine      sin(t × 3.14159 × 2.0)
//   square    +1 when frac(t) > 0.5, else −1
//   triangle  1 − 4 × |0.5 − frac(t − 0.25)|
//   sawtooth  2 × frac(t) − 1
// stored as a big-endian single-precision float. The reference loop below computes exactly that, one
// sample at a time. A 6-second note is 264 600 samples, and the reference sine takes several
// milliseconds for it, long enough to delay a beat or a repaint; so the generators normally run a
// vectorised loop that gives the same bytes:
// - floor is taken as "round to nearest, step down when above", which is exact for |t| < 2^51, so
//   frac, and with it the square, triangle and sawtooth, are bit for bit the reference;
// - the sine is reduced to a half turn and evaluated by a polynomial to within a few parts in 10^16.
//   Each sample is checked: when the float it rounds to could differ from the float of the library's
//   sin (the value sits within 2^-40 of a rounding boundary, a few samples per note at most), that
//   sample is computed by the library's sin instead. So the sine, too, is bit for bit the reference.
// Arguments outside the range where this holds (enormous or non-finite frequencies) use the
// reference loop.

namespace {

constexpr double kRate = Sound::kSampleRate;

double frac(double x) { return x - std::floor(x); }

double sineOf(double t) { return std::sin(t * 3.14159 * 2.0); }
double squareOf(double t) { return frac(t) > 0.5 ? 1.0 : -1.0; }
double triangleOf(double t) { return 1.0 - 4.0 * std::abs(0.5 - frac(t - 0.25)); }
double sawtoothOf(double t) { return 2.0 * frac(t) - 1.0; }

void storeSample(char* out, qsizetype i, double v) { qToBigEndian(float(v), out + 4 * i); }

// The reference: one sample at a time, straight from the definition.
template <double (*Wave)(double)>
void fillReference(double frequency, char* out, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < count; ++i)
        storeSample(out, i, Wave((double(i) * frequency) / kRate));
}

// ---- four samples at a time ---------------------------------------------------------------------

#pragma GCC diagnostic ignored "-Wpsabi" // the vector helpers are always inlined

#define ALWAYS_INLINE inline __attribute__((always_inline))

typedef double D4 __attribute__((vector_size(32)));
typedef long long I4 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16)));
typedef unsigned U4 __attribute__((vector_size(16)));

constexpr double kRound = 0x1.8p52; // adding and subtracting it rounds |x| < 2^51 to an integer

ALWAYS_INLINE D4 splat(double v) { return D4{v, v, v, v}; }

ALWAYS_INLINE D4 floor4(D4 t)
{
    const D4 n = (t + kRound) - kRound;
    return n - (n > t ? splat(1.0) : splat(0.0));
}

ALWAYS_INLINE D4 frac4(D4 t) { return t - floor4(t); }

ALWAYS_INLINE D4 abs4(D4 x) { return x < 0.0 ? -x : x; }

// sin(x) for |x| < 2^20 · π, to a few parts in 10^16: Cody–Waite reduction by π in three exact steps
// to r in [−π/2, π/2], sin(x) = ±sin(r), and the Taylor series of sin(r) to r^19 (the first term left
// out is below 3 × 10^-16).
ALWAYS_INLINE D4 sin4(D4 x)
{
    constexpr double invPi = 3.18309886183790671538e-01;
    constexpr double pi_1 = 3.14159265346825122833e+00; // 33 bits: k × pi_1 is exact for k < 2^20
    constexpr double pi_2 = 1.21542010126079319532e-10; // next 33 bits
    constexpr double pi_3 = 4.04453249742233291160e-21; // next 33 bits

    const D4 biased = x * invPi + kRound;
    const D4 k = biased - kRound;
    const I4 odd = (I4)biased & 1;
    D4 r = x - k * pi_1;
    r = r - k * pi_2;
    r = r - k * pi_3;

    const D4 z = r * r;
    D4 p = splat(-1.0 / 121645100408832000.0); // −1/19!
    p = p * z + 1.0 / 355687428096000.0;        // 1/17!
    p = p * z - 1.0 / 1307674368000.0;          // −1/15!
    p = p * z + 1.0 / 6227020800.0;             // 1/13!
    p = p * z - 1.0 / 39916800.0;               // −1/11!
    p = p * z + 1.0 / 362880.0;                 // 1/9!
    p = p * z - 1.0 / 5040.0;                   // −1/7!
    p = p * z + 1.0 / 120.0;                    // 1/5!
    p = p * z - 1.0 / 6.0;                      // −1/3!
    const D4 y = r + (r * z) * p;
    const D4 signed_ = odd != 0 ? -y : y;
    return x == 0.0 ? x : signed_; // sin(±0) is ±0
}

ALWAYS_INLINE void store4(char* out, qsizetype i, F4 v)
{
    U4 u = (U4)v;
    u = (u << 24) | ((u << 8) & 0x00FF0000u) | ((u >> 8) & 0x0000FF00u) | (u >> 24);
    std::memcpy(out + 4 * i, &u, sizeof u);
}

ALWAYS_INLINE D4 phase4(qsizetype i, double frequency)
{
    const double base = double(i);
    const D4 index = D4{base, base + 1.0, base + 2.0, base + 3.0};
    return (index * frequency) / kRate;
}

enum class Shape { Square, Triangle, Sawtooth };

// clang (the fuzzing build) cannot clone these for several targets; it builds the default one.
#if defined(__clang__)
#define FILL_TARGETS
#else
#define FILL_TARGETS __attribute__((target_clones("avx2", "default")))
#endif

template <Shape shape>
FILL_TARGETS qsizetype fillPiecewise(double frequency, char* out, qsizetype count)
{
    const qsizetype whole = count - count % 4;
    for (qsizetype i = 0; i < whole; i += 4) {
        const D4 t = phase4(i, frequency);
        D4 v;
        if constexpr (shape == Shape::Square)
            v = frac4(t) > 0.5 ? splat(1.0) : splat(-1.0);
        else if constexpr (shape == Shape::Triangle)
            v = 1.0 - 4.0 * abs4(0.5 - frac4(t - 0.25));
        else
            v = 2.0 * frac4(t) - 1.0;
        store4(out, i, __builtin_convertvector(v, F4));
    }
    return whole;
}

FILL_TARGETS qsizetype fillSine(double frequency, char* out, qsizetype count)
{
    const qsizetype whole = count - count % 4;
    for (qsizetype i = 0; i < whole; i += 4) {
        const D4 x = (phase4(i, frequency) * 3.14159) * 2.0;
        const D4 y = sin4(x);
        // Both ends of the error interval round to the same float: so does the exact sine, and so
        // does the library's.
        const D4 margin = abs4(y) * 0x1p-40 + 0x1p-80;
        const F4 v = __builtin_convertvector(y, F4);
        const F4 low = __builtin_convertvector(y - margin, F4);
        const F4 high = __builtin_convertvector(y + margin, F4);
        store4(out, i, v);
        const auto unsure = (U4)low != (U4)high;
        if (unsure[0] | unsure[1] | unsure[2] | unsure[3]) {
            for (int lane = 0; lane < 4; ++lane)
                if (unsure[lane] && x[lane] != 0.0)
                    storeSample(out, i + lane, std::sin(x[lane]));
        }
    }
    return whole;
}

// The largest |t| of the note: |t| grows with i, so it is the last sample's.
double largestPhase(double frequency, qsizetype count)
{
    return count > 0 ? std::abs((double(count - 1) * frequency) / kRate) : 0.0;
}

// Sample count of a buffer: its whole samples only, so that a buffer of 1 to 3 bytes is left untouched.
qsizetype sampleCount(const SampleBuffer& buffer) { return buffer.size() / SampleBuffer::kBytesPerSample; }

// The vectorised `fast` fill while every phase of the note stays below `limit` (where it gives the
// reference's bytes), and the reference loop for whatever it leaves.
template <double (*Wave)(double), typename Fast>
void generateWith(double frequency, SampleBuffer& buffer, double limit, Fast fast)
{
    const qsizetype count = sampleCount(buffer);
    if (count <= 0)
        return;
    char* out = buffer.data();
    qsizetype done = 0;
    if (largestPhase(frequency, count) < limit)
        done = fast(frequency, out, count);
    fillReference<Wave>(frequency, out, done, count);
}

template <Shape shape, double (*Wave)(double)>
void generatePiecewise(double frequency, SampleBuffer& buffer)
{
    generateWith<Wave>(frequency, buffer, 0x1p50,
                       [](double f, char* out, qsizetype count) { return fillPiecewise<shape>(f, out, count); });
}

} // namespace

void GenerateSine(double frequency, SampleBuffer& buffer)
{
    // The limit keeps the half-turn count k of the reduction below 2^18.
    generateWith<sineOf>(frequency, buffer, 0x1p17,
                         [](double f, char* out, qsizetype count) { return fillSine(f, out, count); });
}

void GenerateSquare(double frequency, SampleBuffer& buffer)
{
    generatePiecewise<Shape::Square, squareOf>(frequency, buffer);
}

void GenerateTriangle(double frequency, SampleBuffer& buffer)
{
    generatePiecewise<Shape::Triangle, triangleOf>(frequency, buffer);
}

void GenerateSawtooth(double frequency, SampleBuffer& buffer)
{
    generatePiecewise<Shape::Sawtooth, sawtoothOf>(frequency, buffer);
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

namespace Synthesis {

void generateReference(Waveform waveform, double frequency, SampleBuffer& buffer)
{
    const qsizetype count = sampleCount(buffer);
    char* out = buffer.data();
    switch (waveform) {
    case Waveform::Sine: fillReference<sineOf>(frequency, out, 0, count); break;
    case Waveform::Square: fillReference<squareOf>(frequency, out, 0, count); break;
    case Waveform::Triangle: fillReference<triangleOf>(frequency, out, 0, count); break;
    case Waveform::Sawtooth: fillReference<sawtoothOf>(frequency, out, 0, count); break;
    }
}

} // namespace Synthesis
