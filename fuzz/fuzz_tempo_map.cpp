// The tempo map reader: any bytes give either a map whose sections are all within their limits, with
// unique labels, whose bars agree from every section and lie within their sections at tempos the mixer
// can play, or an error naming a line of the input (or the whole file) and why.
#include "logic/metronome/TempoMap.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// Counts lines so that line numbers in the result can be bounded. Each LF ends a line, and a CR
// ends one only when no LF follows it. So "a\r\nb" counts 2 and "a\rb\n" counts 3. Empty input
// counts 1, and a trailing newline adds a last, empty line.
int lineCount(const QByteArray& bytes)
{
    int lines = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    return lines;
}

// Checks one planned bar against the section it names. Its index within the section must be in
// range, and only the section's first bar may start a run. It must carry the section's rhythm and
// beat count, with no mute and no count-in. Its gain must lie in 0 … 1, and each beat tempo must
// be finite and playable.
void checkBar(const TempoMap& map, const PlannedBar& bar)
{
    const auto& sections = map.sections();
    if (bar.section < 0 || std::size_t(bar.section) >= sections.size())
        std::abort();
    const TempoMapSection& section = sections[std::size_t(bar.section)];
    if (bar.barInSection < 0 || bar.barInSection >= section.bars || bar.startsRun != (bar.barInSection == 0))
        std::abort();
    if (!(bar.rhythm == section.rhythm) || bar.rhythm.beats != section.beats || bar.muted || bar.countIn())
        std::abort();
    if (!(bar.gain >= 0 && bar.gain <= 1))
        std::abort();
    // The map's tempo limits are scaled by the section's note value against a quarter. A section
    // in x/8 allows twice both limits, and one in x/2 half of them; the 1e-9 slack absorbs
    // rounding in the product.
    const double lowest = TempoMap::kLeastTempo * section.denominator / 4;
    const double highest = TempoMap::kMostTempo * section.denominator / 4;
    for (const double tempo : bar.beatTempo)
        if (!std::isfinite(tempo) || tempo < lowest - 1e-9 || tempo > highest + 1e-9)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TempoMap::Error error;
    const std::optional<TempoMap> map = TempoMap::read(bytes, &error);
    if (!map) {
        if (error.why.isEmpty() || error.line < 0 || error.line > lineCount(bytes))
            std::abort();
        return 0;
    }
    const auto& sections = map->sections();
    if (sections.empty())
        std::abort();
    int lastLine = 0;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const TempoMapSection& s = sections[i];
        if (s.line <= lastLine || s.line > lineCount(bytes))
            std::abort();
        lastLine = s.line;
        if (s.bars < 1 || s.bars > TempoMap::kMostBars || s.beats < 1 || s.beats > Rhythm::kMostBeats
            || s.rhythm.beats != s.beats || !(s.volume >= 0 && s.volume <= 1))
            std::abort();
        const int d = s.denominator;
        if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 32)
            std::abort();
        for (const double tempo : {s.tempo, s.endTempo})
            if (!(tempo >= TempoMap::kLeastTempo && tempo <= TempoMap::kMostTempo))
                std::abort();
        // Beat tempos, when present, number either one per beat of a bar or one per beat of every
        // bar; e.g. 3 bars of 4 beats allow 4 or 12.
        if (!s.beatTempos.empty() && std::int64_t(s.beatTempos.size()) != s.beats
            && std::int64_t(s.beatTempos.size()) != s.bars * s.beats)
            std::abort();
        // Looking a label up must find this very section, so no earlier section shares it, and the
        // label must carry no surrounding white space.
        if (!s.label.isEmpty() && (map->sectionNamed(s.label) != int(i) || s.label != s.label.trimmed()))
            std::abort();
        total += s.bars;
    }
    if (map->barCount() != total)
        std::abort();

    // Bars from each of a few sections agree with the same bars counted from the start.
    const std::int64_t probes[] = {-1, 0, 1, 2, 3, total / 2, total - 1, total, total + 7};
    // Index, from the map's start, of the first bar of section `from`.
    std::int64_t first = 0;
    // At most the first eight sections serve as starting points.
    for (std::size_t from = 0; from < sections.size() && from < 8; ++from) {
        if (map->barCount(int(from)) != total - first)
            std::abort();
        for (const std::int64_t n : probes) {
            const PlannedBar bar = map->bar(n, int(from));
            checkBar(*map, bar);
            // The global index is clamped into first … total-1, so probes outside the range must
            // land on an end bar. With sections of 4 and 6 bars, from section 1 (first = 4) probe
            // 7 gives 11, clamped to 9, and probe -1 gives 3, clamped to 4.
            const std::int64_t at = std::clamp<std::int64_t>(first + n, first, total - 1);
            const PlannedBar same = map->bar(at);
            // Reaching a bar from a section and from the start must agree on section, position and
            // beat tempos. The tempos are compared over the length of `same`.
            if (same.section != bar.section || same.barInSection != bar.barInSection
                || !std::equal(same.beatTempo.begin(), same.beatTempo.end(), bar.beatTempo.begin()))
                std::abort();
        }
        first += sections[from].bars;
    }
    return 0;
}
