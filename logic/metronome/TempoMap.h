#pragma once
// A song's tempo map, in the plain text format musicians already keep them in for click-track programs:
// one section a line,
//     [label:] bars [meter] tempo [pattern] [volume]
// with the meter as beats/denominator (4/4 when left out), the tempo a number, t1-t2 for a gradual change
// over the section, or one tempo a beat (t1,t2,…); the pattern one letter a beat (X accent, x normal,
// . silent; accent first and normal after when left out); the volume 0 … 1 (1 when left out). Blank lines
// and what follows # are nothing. A file is read whole or not at all: the first line that cannot be read
// is told, with its number and why.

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
    std::vector<double> beatTempos; // one tempo a beat of the section, when given so
    Rhythm rhythm = Rhythm::standard(4); // the meter and the pattern's levels
    double volume = 1.0;
};

class TempoMap {
public:
    struct Error {
        int line = 0; // from 1; 0 for the file as a whole
        QString why;
        // "Line 3: …" (or the why alone for the whole file).
        QString text() const;
    };

    static std::optional<TempoMap> read(QByteArrayView text, Error* error);
    static std::optional<TempoMap> readFile(const QString& path, Error* error);

    const std::vector<TempoMapSection>& sections() const { return m_sections; }
    // The section labelled `label`, or -1.
    int sectionNamed(QStringView label) const;
    // The bars from section `fromSection` to the end.
    std::int64_t barCount(int fromSection = 0) const;
    // Bar `n` counted from the first bar of section `fromSection`.
    PlannedBar bar(std::int64_t n, int fromSection = 0) const;

private:
    std::vector<TempoMapSection> m_sections;
    std::vector<std::int64_t> m_firstBars; // each section's first bar, counted from the map's start
};
