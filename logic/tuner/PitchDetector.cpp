#include "logic/tuner/PitchDetector.h"

#include "logic/tuner/TunerNotes.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <dlfcn.h>

namespace {
// aubio is loaded when the first detector is made, not when the program starts: the library brings
// some hundred others with it (its file readers and writers), which the windows that do not listen
// should not pay for in start-up time and memory.
struct AubioLibrary {
#define ORVANTA_AUBIO_FUNCTIONS(X) \
    X(new_fvec) \
    X(del_fvec) \
    X(new_aubio_fft) \
    X(del_aubio_fft) \
    X(aubio_fft_do_complex) \
    X(new_aubio_pitch) \
    X(del_aubio_pitch) \
    X(aubio_pitch_set_unit) \
    X(aubio_pitch_set_silence) \
    X(aubio_pitch_do) \
    X(aubio_pitch_get_confidence)
#define ORVANTA_AUBIO_POINTER(name) decltype(&::name) name = nullptr;
    ORVANTA_AUBIO_FUNCTIONS(ORVANTA_AUBIO_POINTER)
#undef ORVANTA_AUBIO_POINTER
    bool loaded = false;

    AubioLibrary()
    {
        void* handle = dlopen("libaubio.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "orvanta: the tuner cannot listen: %s\n", dlerror());
            return;
        }
        bool all = true;
#define ORVANTA_AUBIO_RESOLVE(name) \
    name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    all = all && name;
        ORVANTA_AUBIO_FUNCTIONS(ORVANTA_AUBIO_RESOLVE)
#undef ORVANTA_AUBIO_RESOLVE
        loaded = all;
        if (!all)
            std::fprintf(stderr, "orvanta: the tuner cannot listen: libaubio.so.5 lacks a function it needs\n");
    }
};

const AubioLibrary& aubio()
{
    static const AubioLibrary library; // loaded once, thread-safe
    return library;
}
} // namespace

// One aubio detector per window size, each given its whole window at every call (its hop is its
// window), so any of them can listen to the newest samples whenever it is needed.
struct PitchDetector::Aubio {
    struct Detector {
        unsigned size = 0;
        aubio_pitch_t* pitch = nullptr;
    };
    std::vector<Detector> detectors; // shortest first; the last is the full window
    fvec_t* out = nullptr;
    aubio_fft_t* fft = nullptr;
    fvec_t* windowed = nullptr;
    fvec_t* spectrum = nullptr; // complex: real parts 0 … N/2, then imaginary parts N/2 - 1 … 1
    // The same for the long window of a held low note (none when not asked for).
    aubio_fft_t* longFft = nullptr;
    fvec_t* longWindowed = nullptr;
    fvec_t* longSpectrum = nullptr;

    explicit Aubio(const PitchSettings& s)
    {
        if (!aubio().loaded)
            return;
        std::vector<unsigned> sizes;
        for (unsigned size : s.youngSizes)
            if (size > 0 && size < s.bufferSize)
                sizes.push_back(size);
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        sizes.push_back(s.bufferSize);
        for (unsigned size : sizes) {
            aubio_pitch_t* pitch = aubio().new_aubio_pitch(s.method.constData(), size, size, s.sampleRate);
            if (!pitch) // an unknown method name: the one chosen by measurement
                pitch = aubio().new_aubio_pitch("yinfast", size, size, s.sampleRate);
            if (!pitch) // a size this build of aubio cannot transform
                continue;
            aubio().aubio_pitch_set_unit(pitch, "Hz");
            // The gate is ours (levelDb), so aubio's own silence gate is kept out of the way.
            aubio().aubio_pitch_set_silence(pitch, -120);
            detectors.push_back({size, pitch});
        }
        out = aubio().new_fvec(1);
        fft = aubio().new_aubio_fft(s.analysisSize);
        windowed = aubio().new_fvec(s.analysisSize);
        spectrum = aubio().new_fvec(s.analysisSize);
        if (s.longSize > s.analysisSize) {
            longFft = aubio().new_aubio_fft(s.longSize);
            longWindowed = aubio().new_fvec(s.longSize);
            longSpectrum = aubio().new_fvec(s.longSize);
        }
    }
    ~Aubio()
    {
        if (!aubio().loaded)
            return;
        for (const Detector& detector : detectors)
            aubio().del_aubio_pitch(detector.pitch);
        aubio().del_fvec(out);
        aubio().del_aubio_fft(fft);
        aubio().del_fvec(windowed);
        aubio().del_fvec(spectrum);
        if (longFft) {
            aubio().del_aubio_fft(longFft);
            aubio().del_fvec(longWindowed);
            aubio().del_fvec(longSpectrum);
        }
    }
};

PitchDetector::PitchDetector(const PitchSettings& settings)
    : m_settings(settings), m_aubio(std::make_unique<Aubio>(settings))
{
    m_analysed = std::max(m_settings.analysisSize, m_settings.bufferSize);
    m_window.assign(std::max<std::size_t>(m_analysed, m_settings.longSize), 0.0f);
    m_hop.assign(m_settings.hopSize, 0.0f);
    // The periodic Hann window, whose transform refineFromSpectrum() assumes.
    m_hann.resize(m_settings.analysisSize);
    for (unsigned i = 0; i < m_settings.analysisSize; ++i)
        m_hann[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / m_settings.analysisSize));
    m_longHann.resize(m_settings.longSize);
    for (unsigned i = 0; i < m_settings.longSize; ++i)
        m_longHann[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / m_settings.longSize));
}

PitchDetector::~PitchDetector() = default;

void PitchDetector::reset()
{
    std::fill(m_window.begin(), m_window.end(), 0.0f);
    m_soundingSamples = 0;
    m_filled = 0;
    m_fed = 0;
    m_lastFrequency = 0;
    m_recent.clear();
}

const std::vector<PitchReading>& PitchDetector::feed(const float* samples, std::size_t count)
{
    m_readings.clear();
    if (!aubio().loaded || m_aubio->detectors.empty()) // nothing to listen with; said once on stderr
        return m_readings;
    while (count > 0) {
        const std::size_t take = std::min<std::size_t>(count, m_settings.hopSize - m_filled);
        std::copy(samples, samples + take, m_hop.begin() + std::ptrdiff_t(m_filled));
        m_filled += take;
        samples += take;
        count -= take;
        if (m_filled == m_settings.hopSize) {
            analyseHop();
            m_filled = 0;
        }
    }
    return m_readings;
}

void PitchDetector::analyseHop()
{
    const auto hop = std::ptrdiff_t(m_filled);
    const auto hopEnd = m_hop.begin() + hop;
    m_fed += std::size_t(hop);
    double energy = 0;
    for (auto x = m_hop.begin(); x != hopEnd; ++x)
        energy += double(*x) * *x;
    std::move(m_window.begin() + hop, m_window.end(), m_window.begin());
    std::copy(m_hop.begin(), hopEnd, m_window.end() - hop);

    PitchReading reading;
    reading.time = double(m_fed) / m_settings.sampleRate;
    reading.levelDb = energy > 0 ? 10.0 * std::log10(energy / hop) : -200.0;
    const bool loud = reading.levelDb >= m_settings.silenceDb;
    if (!loud) {
        m_soundingSamples = 0;
    } else if (m_soundingSamples == 0) {
        // The note began in this hop, at its first sample above the gate's level.
        const float gate = float(std::pow(10.0, m_settings.silenceDb / 20));
        const auto first = std::find_if(m_hop.begin(), hopEnd, [gate](float x) { return std::abs(x) > gate; });
        m_soundingSamples = std::size_t(hopEnd - first);
    } else {
        m_soundingSamples = std::min(m_soundingSamples + std::size_t(hop), m_window.size());
    }
    // Quiet hops give no reading, so they are not analysed. A sounding note is heard through the
    // full window once it fills it, and before that through the longest shorter one it fills.
    const Aubio::Detector* longest = nullptr;
    for (const Aubio::Detector& d : m_aubio->detectors)
        if (d.size <= m_soundingSamples)
            longest = &d;
    // The lowest frequency a window can name: a period at the end of the lags it holds (half the
    // window) is where the search stopped, not a period found.
    const auto lowest = [this](const Aubio::Detector& d) { return 1.03 * m_settings.sampleRate / (d.size / 2); };
    const auto detect = [&](const Aubio::Detector& d, double* confidence) {
        const fvec_t newest{d.size, m_window.data() + (m_window.size() - d.size)};
        aubio().aubio_pitch_do(d.pitch, &newest, m_aubio->out);
        *confidence = aubio().aubio_pitch_get_confidence(d.pitch);
        const double f = m_aubio->out->data[0];
        return f < lowest(d) ? 0.0 : f; // that note is left to a longer window
    };
    double frequency = 0;
    if (loud && longest) {
        // A note held since the last hop is heard through the shortest window that still reaches two
        // octaves below it (a quarter of the work for a high note; with less room, a decaying string
        // that slips to its octave was held there by a window too short to find the note again);
        // when that does not find the note again, through the longest, as any other.
        const Aubio::Detector* shortest = longest;
        if (m_lastFrequency > 0 && m_soundingSamples >= m_settings.bufferSize)
            for (const Aubio::Detector& d : m_aubio->detectors)
                if (d.size < shortest->size && lowest(d) <= m_lastFrequency / 4)
                    shortest = &d;
        frequency = detect(*shortest, &reading.confidence);
        if (shortest != longest
            && (reading.confidence < m_settings.minConfidence
                || std::abs(TunerNotes::centsBetween(frequency, m_lastFrequency)) > kNoteChangeCents))
            frequency = detect(*longest, &reading.confidence);
    }
    reading.confident = loud && reading.confidence >= m_settings.minConfidence && frequency >= m_settings.minFrequency
                        && frequency <= m_settings.maxFrequency;
    // The refinement and the checks look at the sounding part of the window only.
    // A note's first periods can differ from one another enough that a short window finds two of
    // them as one period, an octave low (a bass string's attack). When the sound repeats at half that
    // period as well, its odd harmonics hold next to nothing: the note is the octave above.
    bool doubled = false;
    if (reading.confident && 2 * frequency <= m_settings.maxFrequency && repeatsAtHalf(frequency, m_soundingSamples)) {
        frequency *= 2;
        doubled = true;
    }
    if (reading.confident && m_settings.refine)
        frequency = refine(frequency, m_soundingSamples);
    const std::size_t recentHops = std::max<std::size_t>(1, m_settings.analysisSize / m_settings.hopSize);
    if (m_recent.size() >= recentHops)
        m_recent.erase(m_recent.begin());
    m_recent.push_back(reading.confident ? frequency : 0.0);
    const double spread = reading.confident ? recentSpreadCents(frequency) : 0.0;
    const bool young = m_soundingSamples < m_analysed;
    if (reading.confident) {
        transform();
        // The harmonics' peaks in the spectrum give the frequency finer than any period: in noise, far
        // finer.
        if (m_settings.refine) {
            const unsigned size = m_settings.analysisSize;
            const unsigned length = unsigned(std::clamp<std::size_t>(m_soundingSamples, size / 4, size));
            frequency = refineFromSpectrum(frequency, m_aubio->spectrum->data, size, length, kRefineCents);
            m_recent.back() = frequency;
            // A low note held long enough, and steady (not a turning peg, nor vibrato, which the long
            // window would lag behind or blur), is heard again through the long window: twice the
            // periods, its harmonics twice as far apart in bins.
            if (m_aubio->longFft && frequency < m_settings.longBelowHz && m_soundingSamples >= m_settings.longSize
                && recentSpreadCents(frequency) <= kSteadyCents) {
                const unsigned longSize = m_settings.longSize;
                const float* x = m_window.data() + (m_window.size() - longSize);
                for (unsigned i = 0; i < longSize; ++i)
                    m_aubio->longWindowed->data[i] = x[i] * m_longHann[i];
                aubio().aubio_fft_do_complex(m_aubio->longFft, m_aubio->longWindowed, m_aubio->longSpectrum);
                frequency = refineFromSpectrum(frequency, m_aubio->longSpectrum->data, longSize, longSize, kLongRefineCents);
            }
            m_recent.back() = frequency;
        }
        double reachHz = 0;
        reading.harmonicShare = harmonicShare(frequency, spread, &reading.fundamentalShare, &reading.subOctaveShare, &reachHz);
        // A string whose second harmonic outlasts the rest (a plucked low string a second after the
        // pluck) nearly repeats at half its period, and aubio names the octave above. While the note
        // read a moment ago is that octave below, its odd harmonics, still there well above what noise
        // puts between the harmonics, keep it.
        if (!doubled && reading.subOctaveShare >= kSubOctaveShare && frequency / 2 >= m_settings.minFrequency
            && m_lastFrequency > 0 && std::abs(TunerNotes::centsBetween(frequency / 2, m_lastFrequency)) <= kNoteChangeCents) {
            frequency /= 2;
            reading.harmonicShare += reading.subOctaveShare;
            reading.fundamentalShare = reading.subOctaveShare;
            m_recent.back() = frequency;
        }
        // While the note is young its bands are wide: when the band of its fundamental can hold the
        // note a semitone away (A3 and Bb3 are 13 Hz apart), the harmonics must hold more.
        const bool crowded = young && reachHz > frequency * (std::pow(2.0, 1 / 12.0) - 1);
        const double minShare = crowded ? m_settings.minHarmonicShareYoung : m_settings.minHarmonicShare;
        reading.confident = reading.harmonicShare >= minShare
                            && reading.fundamentalShare >= m_settings.minFundamentalShare;
    }
    reading.frequency = reading.confident ? frequency : 0;
    m_lastFrequency = reading.frequency;
    m_readings.push_back(reading);
}

// Whether the newest samples repeat after half the period of `frequency`: their difference from the
// samples that far before them is a small part of their power (2 x the odd harmonics' share of it).
bool PitchDetector::repeatsAtHalf(double frequency, std::size_t span) const
{
    const int size = int(std::min(span, m_analysed));
    const float* x = m_window.data() + (m_window.size() - std::size_t(size));
    const int n = size / 2;
    const int lag = int(std::lround(m_settings.sampleRate / frequency / 2));
    if (lag < 2 || lag > n)
        return false;
    float difference = 0, power = 0;
    for (int i = size - n; i < size; ++i) {
        const float d = x[i] - x[i - lag];
        difference += d * d;
        power += x[i] * x[i] + x[i - lag] * x[i - lag];
    }
    return power > 0 && difference < kOddHarmonicsShare * 2 * power;
}

// aubio interpolates the period between whole-sample lags of one period; at 2 kHz (22 samples) that
// is off by a few cents. The window holds many periods: the difference function has a minimum at every
// whole number k of periods, and one interpolated at k periods is k times finer. So the period is
// refined in steps, k = 4, 16, 64 … up to half the window, each step finding the minimum near k times
// the period of the step before and interpolating it. A result more than 20 cents from aubio's (a
// period that was not one) is dropped.
double PitchDetector::refine(double frequency, std::size_t span) const
{
    const double rate = m_settings.sampleRate;
    const int size = int(std::min(span, m_analysed));
    const float* x = m_window.data() + (m_window.size() - std::size_t(size));
    // Over the newest half of the window, against the samples `lag` before them.
    const int n = size / 2;
    // A lag outside 1 … n gives NaN, which no comparison prefers and which ends the refinement.
    auto difference = [&](int lag) {
        if (lag < 1 || lag > n)
            return std::nan("");
        float sum = 0;
        for (int i = size - n; i < size; ++i) {
            const float d = x[i] - x[i - lag];
            sum += d * d;
        }
        return double(sum) / n;
    };
    // Lags stay within 2 … n - 1, with room for the search of up to four steps either way.
    constexpr int kSearch = 4;
    double period = rate / frequency;
    for (int k = 4, last = 0; !last; k *= 4) {
        // The largest k that fits is taken from the period as refined so far.
        const int maxK = int((n - 2 - kSearch) / period);
        if (maxK < 1)
            return frequency;
        if (k >= maxK) {
            k = maxK;
            last = 1;
        }
        int lag = int(std::lround(k * period));
        if (lag - 1 - kSearch < 1)
            return frequency;
        double here = difference(lag), before = difference(lag - 1), after = difference(lag + 1);
        for (int step = 0; step < kSearch && (before < here || after < here); ++step) {
            if (before < here) {
                --lag;
                after = here;
                here = before;
                before = difference(lag - 1);
            } else {
                ++lag;
                before = here;
                here = after;
                after = difference(lag + 1);
            }
        }
        const double curvature = before - 2 * here + after;
        if (!(curvature > 0) || before < here || after < here)
            return frequency;
        period = (lag + 0.5 * (before - after) / curvature) / k;
    }
    const double refined = rate / period;
    return std::abs(TunerNotes::centsBetween(refined, frequency)) <= 20 ? refined : frequency;
}

// How far the readings in the analysis window swept around `frequency` (cents, highest less lowest):
// a note with vibrato. Readings further apart than any vibrato are two notes, and give 0.
double PitchDetector::recentSpreadCents(double frequency) const
{
    double low = 0, high = 0;
    for (double f : m_recent) {
        if (f <= 0)
            continue;
        const double cents = TunerNotes::centsBetween(f, frequency);
        if (std::abs(cents) > kMaxVibratoCents)
            continue;
        low = std::min(low, cents);
        high = std::max(high, cents);
    }
    return high - low <= kMaxVibratoCents ? high - low : 0.0;
}

// The spectrum of the window's sounding part (Hann-weighted), into m_aubio->spectrum.
// A note that began within the window is weighed over the part it fills (at least a quarter of the
// window), and its peaks are as much wider as that part is shorter.
void PitchDetector::transform()
{
    const unsigned size = m_settings.analysisSize;
    const unsigned length = unsigned(std::clamp<std::size_t>(m_soundingSamples, size / 4, size));
    const unsigned start = size - length;
    const float* x = m_window.data() + (m_window.size() - size);
    std::fill(m_aubio->windowed->data, m_aubio->windowed->data + start, 0.0f);
    if (length == size) {
        for (unsigned i = 0; i < size; ++i)
            m_aubio->windowed->data[i] = x[i] * m_hann[i];
    } else {
        for (unsigned i = start; i < size; ++i)
            m_aubio->windowed->data[i] = x[i] * float(0.5 - 0.5 * std::cos(2 * M_PI * (i - start) / length));
    }
    aubio().aubio_fft_do_complex(m_aubio->fft, m_aubio->windowed, m_aubio->spectrum);
}

namespace {
// The power at `bin` of a complex spectrum of `size` points as aubio lays it out.
double binPower(const float* spectrum, unsigned size, unsigned bin)
{
    const double re = spectrum[bin], im = bin > 0 && bin < size / 2 ? spectrum[size - bin] : 0.0;
    return re * re + im * im;
}
} // namespace

// The frequency from the peaks of the strongest harmonics in the spectrum. A sinusoid under a Hann
// window of the FFT's length lies between bins k and k + 1, at k + d, where the ratio of their magnitudes
// r = |X(k+1)| / |X(k)| is (1 + d) / (2 - d): so d = (2r - 1) / (r + 1), exactly. Under a shorter window
// (a young note: the part it fills), the peak is as much wider, and d is found from the same ratio of
// the window's transform by bisection. Each harmonic h gives its frequency; the note's is their mean
// over h, weighted by each one's power times h squared (a harmonic's error in Hz is shared by h).
// Harmonics are taken from the lowest up, each looked for where the estimate so far puts it (the first
// as far as `maxCents` away). When no peak is found, or the result is further than that from
// `frequency` (another sound's peaks), `frequency` is kept. `length` is the window's, `size` the FFT's.
double PitchDetector::refineFromSpectrum(double frequency, const float* spectrum, unsigned size, unsigned length,
                                         double maxCents) const
{
    const auto power = [spectrum, size](unsigned bin) { return binPower(spectrum, size, bin); };
    const double binHz = double(m_settings.sampleRate) / size;
    const unsigned last = size / 2 - 2;
    // The Hann window's transform, `x` bins of its own length from the peak.
    const auto kernel = [](double x) {
        if (std::abs(x) < 1e-9)
            return 1.0;
        if (std::abs(std::abs(x) - 1) < 1e-9)
            return 0.5;
        return std::abs(std::sin(M_PI * x) / (M_PI * x * (1 - x * x)));
    };
    const double width = double(length) / size; // a bin of the FFT in bins of the window
    const auto offset = [&](double ratio) {
        if (length == size)
            return std::clamp((2 * ratio - 1) / (ratio + 1), 0.0, 1.0);
        double low = 0, high = 1;
        for (int i = 0; i < 40; ++i) {
            const double d = (low + high) / 2;
            (kernel(width * (1 - d)) / kernel(width * d) < ratio ? low : high) = d;
        }
        return (low + high) / 2;
    };
    // The strongest harmonic's power, to leave out those too weak to help.
    double strongest = 0;
    for (int h = 1; h <= kRefineHarmonics && h * frequency / binHz < last; ++h) {
        const auto b = unsigned(std::lround(h * frequency / binHz));
        strongest = std::max({strongest, power(b - 1), power(b), power(b + 1)});
    }
    double estimate = frequency, sum = 0, weights = 0;
    for (int h = 1; h <= kRefineHarmonics; ++h) {
        const double at = h * estimate / binHz;
        if (at >= last)
            break;
        // The peak nearest where the harmonic should be: uphill from there, at most a bin away once
        // a harmonic has been found, as far as kRefineCents before.
        const int reach = weights > 0 ? 1 : std::max(1, int(std::ceil(at * (1 - std::pow(2.0, -maxCents / 1200)))));
        auto peak = unsigned(std::lround(at));
        if (peak < 2)
            continue;
        for (int step = 0; step < reach && peak > 2 && peak < last; ++step) {
            if (power(peak - 1) > power(peak) && power(peak - 1) >= power(peak + 1))
                --peak;
            else if (power(peak + 1) > power(peak))
                ++peak;
            else
                break;
        }
        const double p = power(peak);
        if (peak < 2 || peak >= last || p < kRefineFloor * strongest || power(peak - 1) > p || power(peak + 1) > p)
            continue;
        const unsigned k = power(peak + 1) >= power(peak - 1) ? peak : peak - 1;
        const double d = offset(std::sqrt(power(k + 1) / power(k)));
        // The bins either side must hold what the window's transform puts there: a peak smeared by
        // vibrato, or two sounds' peaks together, do not.
        const auto fits = [&](unsigned bin, double x) {
            return std::abs(std::sqrt(power(bin) / p) - kernel(width * x) / kernel(width * (peak == k ? d : 1 - d)))
                   <= kRefineShapeTolerance;
        };
        if (!fits(k - 1, 1 + d) || !fits(k + 2, 2 - d))
            continue;
        const double f = (k + d) * binHz / h;
        if (std::abs(f * h - at * binHz) > (reach + 0.5) * binHz) // not this harmonic's peak
            continue;
        sum += p * h * h * f;
        weights += p * h * h;
        estimate = sum / weights;
    }
    if (weights <= 0 || std::abs(TunerNotes::centsBetween(estimate, frequency)) > maxCents)
        return frequency;
    return estimate;
}

// The share of the window's power (its spectrum, from transform()) that lies at the harmonics of
// `frequency`, near 1 for one note, less when another note sounds beside it.
double PitchDetector::harmonicShare(double frequency, double spreadCents, double* fundamentalShare,
                                    double* subOctaveShare, double* reachHz)
{
    const unsigned size = m_settings.analysisSize;
    const unsigned length = unsigned(std::clamp<std::size_t>(m_soundingSamples, size / 4, size));
    const unsigned bins = size / 2 + 1;
    const float* spectrum = m_aubio->spectrum->data;
    const double binHz = double(m_settings.sampleRate) / size;
    // Each harmonic is taken a bin and a half wide (wider for a young note), or 20 cents, whichever is
    // more, so that vibrato does not spill a bowed note's upper harmonics out of their bands.
    const double tolerance = 1.5 * size / length;
    // (Vibrato seen in the window's readings widens them to hold its sweep.)
    const double vibrato = 1 - std::pow(2.0, -std::max(20.0, spreadCents + 10) / 1200.0);
    // Another note's fundamental this near spills into the band of this one's (the band, and the
    // half-width of a peak's main lobe, two bins of the part weighed).
    *reachHz = std::max(tolerance, vibrato * frequency / binHz) * binHz + 2.0 * m_settings.sampleRate / length;
    double total = 0, harmonic = 0, fundamental = 0, sub = 0;
    for (unsigned b = 1; b < bins; ++b) {
        const double p = binPower(spectrum, size, b);
        total += p;
        const double k = std::round(b * binHz / frequency);
        if (k >= 1 && std::abs(b - k * frequency / binHz) <= std::max(tolerance, vibrato * k * frequency / binHz)) {
            harmonic += p;
            if (k == 1)
                fundamental += p;
        }
        // The odd harmonics of the octave below, half-way between these.
        const double h = std::floor(b * binHz / frequency) + 0.5;
        if (std::abs(b - h * frequency / binHz) <= std::max(tolerance, vibrato * h * frequency / binHz))
            sub += p;
    }
    *fundamentalShare = total > 0 ? fundamental / total : 0;
    *subOctaveShare = total > 0 ? sub / total : 0;
    return total > 0 ? harmonic / total : 0;
}

// ---- PitchNeedle -------------------------------------------------------------------------------

namespace {
// Of the few readings the needle keeps (kAverageReadings at most), sorted on the stack: the needle is
// updated on the input's thread for every hop and allocates nothing there.
double median(const std::vector<double>& readings)
{
    std::array<double, 16> values;
    const std::size_t n = std::min(readings.size(), values.size());
    std::copy_n(readings.end() - std::ptrdiff_t(n), n, values.begin());
    std::sort(values.begin(), values.begin() + std::ptrdiff_t(n));
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

void PitchNeedle::reset()
{
    m_frequency = 0;
    m_stale = false;
    m_missed = 0;
    m_heldReadings = 0;
    m_octaveReadings = 0;
    m_recent.clear();
    m_candidate.clear();
    m_filter = {};
}

bool PitchNeedle::update(const PitchReading& reading)
{
    if (!reading.confident) {
        m_candidate.clear(); // a new note must be heard in readings that follow one another
        if (++m_missed >= kStaleAfterHops && hasValue() && !m_stale) {
            m_stale = true;
            m_recent.clear();
            m_candidate.clear();
            return true;
        }
        return false;
    }
    m_missed = 0;
    double f = reading.frequency;
    bool mapped = false;
    // A plucked or struck string often slips to its octave as it decays: while the note is held, a
    // reading an octave above or below it is read as the held note, until the octave has been heard
    // longer than the note was (a note whose first moments read an octave low, as a flute's breath).
    if (!m_recent.empty()) {
        const double held = median(m_recent);
        bool slipped = false;
        for (double octave : {2.0, 0.5}) {
            if (std::abs(TunerNotes::centsBetween(f / octave, held)) <= kNoteChangeCents) {
                slipped = true;
                if (++m_octaveReadings <= m_heldReadings) {
                    f /= octave;
                    mapped = true;
                }
            }
        }
        if (!slipped)
            m_octaveReadings = 0;
    }
    const bool sameNote = !m_recent.empty()
                          && std::abs(TunerNotes::centsBetween(f, median(m_recent))) <= kNoteChangeCents;
    if (sameNote) {
        m_heldReadings += !mapped;
        m_candidate.clear();
        m_recent.push_back(f);
        if (int(m_recent.size()) > kAverageReadings)
            m_recent.erase(m_recent.begin());
    } else {
        // A different note (or the first): wait until it is heard again before showing it.
        if (!m_candidate.empty() && std::abs(TunerNotes::centsBetween(f, median(m_candidate))) > kNoteChangeCents)
            m_candidate.clear();
        m_candidate.push_back(f);
        if (int(m_candidate.size()) < kConfirmReadings)
            return false;
        m_recent.swap(m_candidate);
        m_candidate.clear();
        m_heldReadings = int(m_recent.size());
        m_octaveReadings = 0;
    }
    if (sameNote)
        filter(1200 * std::log2(f / 440));
    else
        restart(1200 * std::log2(m_recent.back() / 440), 0);
    // The speed counts once it is surely not none.
    const double ahead = m_filter.speed * m_filter.speed > 9 * m_filter.p11 ? kLookAheadReadings * m_filter.speed : 0.0;
    m_frequency = 440 * std::exp2((m_filter.cents + std::clamp(ahead, -kLookAheadCents, kLookAheadCents)) / 1200);
    m_stale = false;
    return true;
}

void PitchNeedle::restart(double cents, double speed)
{
    const double noise = m_filter.started ? m_filter.noise : 1.0;
    m_filter = {};
    m_filter.started = true;
    m_filter.cents = cents;
    m_filter.speed = speed;
    m_filter.noise = noise;
    m_filter.lastReading = cents;
    // The first reading's own spread, and a speed believed to be near none.
    m_filter.p00 = noise;
    m_filter.p11 = speed != 0 ? noise : noise * kMotionShare * 10;
}

void PitchNeedle::filter(double z)
{
    Filter& k = m_filter;
    if (!k.started) {
        restart(z, 0);
        return;
    }
    // Predict one reading ahead: the pitch moves at its speed, whose change is the process noise.
    const double q = k.noise * kMotionShare;
    const double x = k.cents + k.speed;
    const double p00 = k.p00 + 2 * k.p01 + k.p11 + q / 4;
    const double p01 = k.p01 + k.p11 + q / 2;
    const double p11 = k.p11 + q;
    const double innovation = z - x;
    const double s = p00 + k.noise;
    if (innovation * innovation > kGateSigmas * kGateSigmas * s) {
        // Off the prediction: set aside; a second in a row, on the same side, moves the needle there.
        const bool again = k.outliers > 0 && (z - x) * (k.outlier - x) > 0;
        if (again) {
            const double speed = z - k.outlier;
            // The readings before were steadier than what is heard now: the spread is learnt anew.
            k.noise = std::max(k.noise, 0.5 * speed * speed / 4);
            restart(z, speed);
            return;
        }
        k.outliers = 1;
        k.outlier = z;
        // Keep the prediction, so that a turning peg's second reading is judged from where it heads.
        k.cents = x;
        k.p00 = p00;
        k.p01 = p01;
        k.p11 = p11;
        return;
    }
    k.outliers = 0;
    const double g0 = p00 / s, g1 = p01 / s;
    k.cents = x + g0 * innovation;
    k.speed += g1 * innovation;
    k.p00 = (1 - g0) * p00;
    k.p01 = (1 - g0) * p01;
    k.p11 = p11 - g1 * p01;
    // The readings' spread: half the square of the step between two readings, slowly averaged.
    const double step = z - k.lastReading;
    k.lastReading = z;
    const double least = kLeastSpreadCents * kLeastSpreadCents;
    k.noise = std::max(least, 0.95 * k.noise + 0.05 * 0.5 * step * step);
}
