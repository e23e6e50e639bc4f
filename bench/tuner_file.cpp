// Runs the tuner's detector and needle over a sound file, as the input would feed them, and prints one
// line per reading: the time (s, at the end of the hop), what the needle shows (Hz, 0 when nothing or a
// faded value), the detector's own reading (Hz, 0 when not confident) and the time the reading took (µs):
//   tuner_file FILE.wav [more files …]
// bench/tuner-accuracy.py reads it, beside aubiopitch on the same files.
#include "logic/tuner/PitchDetector.h"

#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tuner_file FILE.wav [...]\n");
        return 2;
    }
    for (int a = 1; a < argc; ++a) {
        SF_INFO info{};
        SNDFILE* file = sf_open(argv[a], SFM_READ, &info);
        if (!file) {
            std::fprintf(stderr, "tuner_file: cannot read %s\n", argv[a]);
            return 1;
        }
        std::vector<float> frames(std::size_t(info.frames) * std::size_t(info.channels));
        sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
        std::vector<float> mono(std::size_t(info.frames));
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = frames[i * std::size_t(info.channels)];
        if (argc > 2)
            std::printf("# %s\n", argv[a]);
        PitchDetector detector;
        PitchNeedle needle;
        // Delivered 256 samples at a time, as the sound server does.
        for (std::size_t at = 0; at < mono.size(); at += 256) {
            const auto begin = std::chrono::steady_clock::now();
            const auto& readings = detector.feed(mono.data() + at, std::min<std::size_t>(256, mono.size() - at));
            for (const PitchReading& r : readings) {
                needle.update(r);
                const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
                std::printf("%.6f\t%.6f\t%.6f\t%.0f\n", r.time, needle.hasValue() && !needle.stale() ? needle.frequency() : 0.0,
                            r.frequency, us);
            }
        }
    }
    return 0;
}
