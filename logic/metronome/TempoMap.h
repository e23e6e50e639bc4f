#pragma once
// A song's tempo map, in the plain text format musicians already keep them in for click-track programs:
// one section a line,
//     [label:] bars [meter] tempo [pattern] [volume]
// with the meter as beats/denominator (4/4 when left out), the tempo a number, t1-t2 for a gradual change
// over the section, or one tempo a beat (t1,t2,…); the pattern one letter a beat (X accent, x normal,
// . silent; accent first and normal after when left out); the volume 0 … 1 (1 when left out). Blank lines
// and what follows # are nothing. A file is read whole or not at all: the first line that cannot be read
// is told, with its number and why.
//
// What the numbers mean:
// - The tempo counts quarter notes a minute whatever the meter, so a beat of a b/d meter lasts
//   240 / (tempo × d) seconds: 6/8 at 120 plays 240 beats a minute, 2/2 at 120 plays 60. A planned bar's
//   beatTempo is therefore tempo × d / 4.
// - A gradual change t1-t2 plays t1 on the section's first beat and t2 on its last, the tempo changing by
//   the same amount from each beat to the next (a one-beat section plays t1).
// - A list gives one tempo to each beat of the section, in order; a list as long as one bar is played in
//   every bar of the section. A list of any other length is refused.
// - The pattern has one letter for each beat of the meter.
// - Limits: 1 … 100000 bars a section, 1 … 12 beats a bar, a denominator of 1, 2, 4, 8, 16 or 32, tempos of
//   1 … 1000 (decimals allowed), a volume of 0 … 1. A label is any text before the line's first colon but
//   # (its blanks around trimmed); no two sections share one.
// - The file is UTF-8 text (a byte order mark is skipped; LF, CR LF and CR end lines) of at most 1 MiB:
//   a larger file, one holding a NUL byte or bytes that are not UTF-8 is refused before any line is read.

#include "logic/metronome/BarPlan.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

struct TempoMapSection {
    QString label; // may be empty
    int line = 0;  // its line in the file, from 1
    std::int64_t bars = 1;
    int beats = 4;
    int denominator = 4;
    double tempo = 120;    // the first beat's tempo
    double endTempo = 120; // a gradual change's tempo at the section's end (== tempo when steady)
    std::vector<double> beatTempos; // one tempo a beat of the section, or of one bar, when given so
    Rhythm rhythm = Rhythm::standard(4); // the meter and the pattern's levels
    double volume = 1.0;

    // The tempo (quarter notes a minute, as written) of beat `beat` of the section, counted from 0.
    double tempoOfBeat(std::int64_t beat) const;
};

class TempoMap {
public:
    static constexpr std::int64_t kMostBars = 100000; // a section's
    static constexpr double kLeastTempo = 1;
    static constexpr double kMostTempo = 1000;
    static constexpr qsizetype kMostBytes = 1024 * 1024; // a file's

    struct Error {
        int line = 0; // from 1; 0 for the file as a whole
        QString why;
        // "Line 3: …" (or the why alone for the whole file).
        QString text() const;
    };

    static std::optional<TempoMap> read(QByteArrayView text, Error* error);
    // Reads at most kMostBytes and one more, so a device that never ends (or a huge file) is refused at once.
    static std::optional<TempoMap> readFile(const QString& path, Error* error);

    const std::vector<TempoMapSection>& sections() const { return m_sections; }
    // The section labelled `label` (blanks around it aside), or -1 (always for an empty label).
    int sectionNamed(QStringView label) const;
    // The bars from section `fromSection` to the end.
    std::int64_t barCount(int fromSection = 0) const;
    // Bar `n` counted from the first bar of section `fromSection`; past the end, the map's last bar. Called
    // on the sound driver's thread: it allocates nothing and looks the section up by a binary search.
    // Only a section's first bar starts a run (a gradual change or a list is summed from there).
    PlannedBar bar(std::int64_t n, int fromSection = 0) const;

private:
    std::vector<TempoMapSection> m_sections;
    std::vector<std::int64_t> m_firstBars; // each section's first bar, counted from the map's start
};
