#pragma once
// `orvanta --metronome [BPM] …`: the metronome without a window, for scripts and other programs. It
// plays through the sound system's driver until interrupted (SIGINT or SIGTERM: it stops and exits 0)
// and prints one line per beat on standard output when the beat is heard:
//     <seconds since the first beat> TAB <bar> TAB <beat> TAB <level>
// as in "2.0548\t2\t1\taccent": the time from the beats' own frames (exact, 4 decimals), bar and beat
// counted from 1, the level's word (accent, strong, normal, soft, silent). Every line is flushed.
//
// With a count-in, a speed trainer, muted bars or a tempo map (--count-in, FROM-TO/BARS, --gap,
// --gap-random, --map) it plays a practice plan. Its bars are counted from the first one played, the
// count-in's first; a count-in's beats have the level word `count`, a muted bar's `muted`. A tempo map
// ends the feed by itself once its last bar has sounded (exit 0).
//
// With --export FILE --bars N it plays nothing: it writes the click track, what the mixer renders for
// those bars, to the file and says so on standard error. A practice plan's track holds its count-in and
// then N bars (a tempo map: all its bars unless --bars).
//
// Exit statuses: 0 done (or interrupted); 1 no sound server answered, so nothing was played, or the
// track could not be written; 2 the --sound file cannot be used (the command line's other bad values
// are told before, with the same status).

#include "app/CommandLine.h"
#include "logic/metronome/Rhythm.h"
#include "logic/metronome/Practice.h"
#include "logic/sound/ClickTrack.h"
#include "logic/sound/Mixer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace MetronomeFeed {

// How long the feed waits for the sound server to start playing before it gives up.
constexpr int kServerWaitMs = 10000;

// The line for a beat heard `seconds` after the first one.
QString line(double seconds, std::int64_t bar, int beat, BeatLevel level);
QString line(double seconds, std::int64_t bar, int beat, const QString& word);
// The last word of a published beat's line: "count" in a count-in, "muted" in a muted bar, otherwise the
// level's word.
QString levelWord(const Mixer::BeatEvent& beat);

// The plan the metronome plays for a request that practises (CommandLine::Metronome::practises()).
std::shared_ptr<const PracticePlan> plan(const CommandLine::Metronome& request);
// The spoken counts a count-in says, "one" to "twelve".
std::vector<std::vector<float>> countSounds();

// The sounds for `sound` (a built-in name, or a file read through the sound module); false with why.
bool sounds(const QString& sound, ClickTrack::Sounds* out, QString* error);

// Runs the feed; the command line has been read and checked before.
int play(int argc, char** argv, const CommandLine::Metronome& request);
// Writes the click track; the command line has been read and checked before.
int exportTrack(int argc, char** argv, const CommandLine::Metronome& request);

} // namespace MetronomeFeed
