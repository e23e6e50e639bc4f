#pragma once
// Pitch detection for the tuner, on aubio. Samples go in (mono floats, any block size); out comes one
// reading per hop: the frequency, aubio's confidence, the hop's level, and whether the reading passed
// the silence gate and the confidence threshold. A reading that did not pass carries no frequency.
//
// PitchNeedle turns those readings into what the tuner shows: a frequency that holds steady on a
// steady tone, ignores a single stray reading (a click), reads an octave slip of a decaying string as
// the note it was, and keeps the last good value, marked stale, once the note has faded.

#include "logic/sound/SampleRate.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <vector>


struct PitchSettings {
    // Chosen by measurement (build/bench/tuner_methods, these settings): yinfast named every note E1 … C7
    // of sine, square and sawtooth tones right (within 0.1 cent after half a second, the first reading
    // within 70 ms) and the rendered instruments, and nothing in noise; two generated notes at once give
    // it at most two stray readings, which the needle does not show, but two of the three rendered chords
    // are shown as a note. yinfft, with the same windows, named 192 of those tones wrong.
    QByteArray method = "yinfast";
    // 4096 samples hold four periods of E1 (41.2 Hz); a hop of 512 gives 86 readings a second.
    unsigned bufferSize = 4096;
    unsigned hopSize = 512;
    // A note that has just begun does not fill that window yet, and the silence before it in the
    // window hides its period: until it does, the note is heard through the longest of these shorter
    // windows that it fills (each holds at least two periods of the lowest note it can name: 1024
    // samples reach down to 86 Hz, 2304 to E1 - 40 cents). Empty: only the full window.
    std::vector<unsigned> youngSizes = {1024, 1536, 2048, 2304, 3072};
    unsigned sampleRate = Sound::kSampleRate;
    double silenceDb = -55;     // quieter hops give no reading
    double minConfidence = 0.85;
    double minFrequency = 30;   // below B0 nothing is named
    double maxFrequency = 4200; // above C8
    // Two notes at once read as one of them: a reading whose harmonics hold less than this share of
    // the window's power (the rest belongs to another note) is not confident.
    double minHarmonicShare = 0.85;
    // … in a note's first 186 ms, when the band taken for its fundamental is wide enough to hold the
    // note a semitone away as well.
    double minHarmonicShareYoung = 0.95;
    // … and when two notes read as a low note that is not there (C4 + E4 as C2), its fundamental holds
    // almost nothing: below this share of the window's power the reading is not confident either.
    double minFundamentalShare = 0.0005;
    // The refinement and both checks look at this many of the last samples (186 ms: 5.4 Hz bins, so
    // two notes a semitone apart at A3 fall into different bins).
    unsigned analysisSize = 8192;
    // Refine aubio's frequency over many periods of the window (see PitchDetector::refine), and then
    // from the harmonics' peaks in the window's spectrum (PitchDetector::refineFromSpectrum).
    bool refine = true;
    // A note below longBelowHz held this long (372 ms) is refined again over this many of the last
    // samples: B0's harmonics 11 bins apart, not 6, where their neighbours' skirts are 18 dB lower.
    // Not above analysisSize: no long window.
    unsigned longSize = 16384;
    double longBelowHz = 110;
};

struct PitchReading {
    double time = 0;         // seconds since the first sample fed, at the end of the hop
    double frequency = 0;    // Hz; 0 unless confident
    double confidence = 0;   // aubio's, 0 … 1
    double levelDb = -200;   // the hop's RMS level, dB full scale
    double harmonicShare = 0; // share of the window's power at the harmonics of the frequency, 0 … 1
    double fundamentalShare = 0; // share of it at the frequency itself
    double subOctaveShare = 0; // share of it at the odd harmonics of half the frequency (the octave below)
    bool confident = false;  // loud enough and sure enough
};

class PitchDetector {
public:
    explicit PitchDetector(const PitchSettings& settings = {});
    ~PitchDetector();
    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;

    const PitchSettings& settings() const { return m_settings; }

    // Feeds `count` samples; returns the readings of the hops they completed (valid until the next call).
    const std::vector<PitchReading>& feed(const float* samples, std::size_t count);
    // Forgets what was fed (a new stream starts).
    void reset();

private:
    // Below this share of the power in its odd harmonics, a reading is taken for the octave above.
    static constexpr float kOddHarmonicsShare = 0.05f;
    // At or above this share of the window's power in the odd harmonics of half a reading's frequency
    // (white noise at 20 dB below the note puts 0.1 % there), a held note is still the octave below.
    static constexpr double kSubOctaveShare = 0.01;
    // Readings within this many cents of each other in one window are one note with vibrato.
    static constexpr double kMaxVibratoCents = 90;

    // The spectral refinement: harmonics looked at, the weakest used (a share of the strongest one's
    // power), how far from the period's frequency its result may lie …
    static constexpr int kRefineHarmonics = 12;
    static constexpr double kRefineFloor = 1e-3;
    static constexpr double kRefineCents = 60;
    // … how far the magnitudes beside a peak may differ from a sinusoid's (shares of the peak's) …
    static constexpr double kRefineShapeTolerance = 0.1;
    // … and how far the long window's may move the short one's.
    static constexpr double kLongRefineCents = 10;
    // A note whose readings in the window sweep no more than this (cents) is steady.
    static constexpr double kSteadyCents = 2;
    // A reading this far from the last is another note.
    static constexpr double kNoteChangeCents = 40;

    void analyseHop();
    bool repeatsAtHalf(double frequency, std::size_t span) const;
    double refine(double frequency, std::size_t span) const;
    void transform();
    double refineFromSpectrum(double frequency, const float* spectrum, unsigned size, unsigned length,
                              double maxCents) const;
    double harmonicShare(double frequency, double spreadCents, double* fundamentalShare, double* subOctaveShare,
                         double* bandHz);
    double recentSpreadCents(double frequency) const;

    PitchSettings m_settings;
    struct Aubio;
    std::unique_ptr<Aubio> m_aubio;
    std::vector<float> m_window; // the last samples (as many as the longest window), oldest first
    std::vector<float> m_hop;    // the hop being filled
    std::vector<float> m_hann;   // the window of a full analysis
    std::vector<float> m_longHann; // … and of the long one
    std::size_t m_analysed = 0;  // samples the detectors and the checks look at, at most
    std::size_t m_soundingSamples = 0; // how long the level has been above the silence gate
    std::size_t m_filled = 0;
    std::size_t m_fed = 0; // samples analysed since the start
    double m_lastFrequency = 0; // of the last hop, 0 when it gave no reading
    // The frequencies read in the hops of the analysis window (0 where none), newest last: how far a
    // note with vibrato swept while the window's spectrum was taken.
    std::vector<double> m_recent;
    std::vector<PitchReading> m_readings;
};

// What the needle shows, one update per reading.
//
// The held note's readings go through a Kalman filter in cents (a log-frequency scale), of the pitch and
// how fast it moves: on a held note it averages ever more readings (up to some twenty's worth), steadier
// than any fixed mean; a peg being turned is followed by its speed, without the lag of a mean. It is
// gated: a reading further from the filter's prediction than its noise allows is set aside, and two
// such in a row (a turned peg, a bent string) restart it there at once, at their speed.
class PitchNeedle {
public:
    // A new note (more than `kNoteChangeCents` from the held one) needs this many agreeing readings.
    static constexpr int kConfirmReadings = 2;
    static constexpr double kNoteChangeCents = 40;
    // Readings of the held note kept to tell a new note or an octave slip from it.
    static constexpr int kAverageReadings = 8;
    // After this many hops without a confident reading the held value is stale (dimmed).
    static constexpr int kStaleAfterHops = 6;
    // The filter: how much the pitch's speed may change from one reading to the next, as a share of
    // the readings' own variance (sets how many readings a held note is averaged over: about 20) …
    static constexpr double kMotionShare = 1e-4;
    // … the gate, in standard deviations of the prediction, and the least spread the readings are
    // taken to have (cents), so that the gate on a clean tone is not finer than the detector.
    static constexpr double kGateSigmas = 4;
    static constexpr double kLeastSpreadCents = 0.01;
    // A reading is the pitch over the detector's window, as it was half a window ago (8 readings of
    // the default settings): while the pitch moves at a steady speed (a turning peg) the needle shows
    // where that speed has taken it since, up to a few cents ahead of the readings.
    static constexpr double kLookAheadReadings = 8;
    static constexpr double kLookAheadCents = 3;

    // Returns true when the shown value or its state changed.
    bool update(const PitchReading& reading);
    void reset();

    bool hasValue() const { return m_frequency > 0; }
    double frequency() const { return m_frequency; }
    bool stale() const { return m_stale; }

private:
    // The filter, in cents above 440 Hz.
    struct Filter {
        double cents = 0, speed = 0;          // per reading
        double p00 = 0, p01 = 0, p11 = 0;     // their covariance
        double noise = 1;                      // the readings' variance, learnt as they come (cents²)
        double lastReading = 0;
        int outliers = 0;                      // readings set aside in a row
        double outlier = 0;                    // the last of them
        bool started = false;
    };
    void restart(double cents, double speed);
    void filter(double cents);

    double m_frequency = 0;
    bool m_stale = false;
    int m_missed = 0;
    int m_heldReadings = 0;   // readings of the held note since it was first shown
    int m_octaveReadings = 0; // readings in a row an octave from it
    std::vector<double> m_recent;     // confident readings of the held note, newest last
    std::vector<double> m_candidate;  // readings of a possible new note
    Filter m_filter;
};
