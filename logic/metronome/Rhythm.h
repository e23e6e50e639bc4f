#pragma once
// A bar's rhythm: how many beats it has, how they group, the level of each beat, how many clicks
// divide each beat and how far the off-beat swings. A plain value, copied whole (it holds no pointer and
// allocates nothing), so the sound thread can take it in a command.
//
// The default rhythm of N beats sounds as the metronome always has: with more than one beat, an accent
// on the first beat and normal beats after it; one click a beat.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

enum class BeatLevel { Accent, Strong, Normal, Soft, Silent };

namespace BeatLevels {
inline constexpr int kCount = 5;
// "accent", "strong", "normal", "soft", "silent": the beat feed's words.
QString name(BeatLevel level);
// The caption shown where a level is set: "Accent", "Strong", "Normal", "Soft", "Silent".
QString caption(BeatLevel level);
// One letter a level, as the command line writes them: a, s, n, w (weak), x.
QChar letter(BeatLevel level);
std::optional<BeatLevel> fromLetter(QChar letter);
// The level's fixed gain below the volume, in dB (the silent level: -infinity), and as a factor.
double gainDb(BeatLevel level);
float gain(BeatLevel level);
// Accent and strong beats sound the accent variant of the click; normal and soft beats the click.
bool usesAccentSound(BeatLevel level);
// The level a click on a beat cell steps to: accent → strong → normal → soft → silent → accent.
BeatLevel next(BeatLevel level);
} // namespace BeatLevels

struct Rhythm {
    static constexpr int kFewestBeats = 1;
    static constexpr int kMostBeats = 12;
    static constexpr int kMostSubdivisions = 6;
    static constexpr int kLeastSwing = 50;
    static constexpr int kMostSwing = 75;
    // Where a click falls within its beat is counted in these units (a multiple of 1 … 6 and of 100, so
    // every subdivision and every swing in whole percent is a whole number of them).
    static constexpr int kBeatUnits = 6000;

    int beats = 1;
    // The groups the bar splits into, first to last; they add up to `beats`. One group of `beats` when the
    // bar is not split.
    std::array<int, kMostBeats> groups{{1}};
    int groupCount = 1;
    std::array<BeatLevel, kMostBeats> levels{};
    // Clicks per beat, the beat's own click included: 1 (none between beats) to 6.
    int subdivisions = 1;
    BeatLevel subdivisionLevel = BeatLevel::Soft;
    // With 2 or 4 subdivisions, where the off-beat falls, in percent of its pair: 50 (straight) to 75.
    int swing = kLeastSwing;

    // The rhythm the metronome had before rhythms could be set: one group, an accent on the first beat
    // when there is more than one beat, normal beats after it. `beats` is held to 1 … 12.
    static Rhythm standard(int beats);
    // The bar split into `groups` (each at least 1, adding up to at most 12), with the default levels: an
    // accent on the first beat, strong on the first beat of each later group, normal after.
    static std::optional<Rhythm> grouped(const std::vector<int>& groups);

    // The same rhythm with `beats` beats (held to 1 … 12): the levels of the beats that stay are kept,
    // added beats are normal, the bar becomes one group (the grouping no longer adds up) and the first
    // beat keeps its level, or takes the accent when the bar grows from one beat (and an accent becomes
    // normal when the bar shrinks to one beat: one beat a bar has no accent, as always). Subdivisions
    // and swing stay.
    Rhythm withBeats(int beats) const;

    BeatLevel level(int beat) const { return levels[std::size_t(beat % beats)]; }
    std::vector<int> groupList() const;
    // The first beat of a group.
    bool startsGroup(int beat) const;

    // Where click `j` (0 … subdivisions − 1) of a beat falls, in kBeatUnits from the beat (j = 0 is the
    // beat itself, at 0). Straight, click j is at j / subdivisions of the beat; with swing and 2 or 4
    // subdivisions, each off-beat is at `swing` % of its pair.
    int subdivisionAt(int j) const;
    // Swing applies to 2 and 4 subdivisions only.
    bool swings() const { return (subdivisions == 2 || subdivisions == 4) && swing != kLeastSwing; }

    bool operator==(const Rhythm& other) const = default;

    // The command line's and the settings file's forms. Groups: "2+2+3" (a single number is one group);
    // levels: one letter a beat, separated by commas or not ("a,s,n,w,x" or "asnwx").
    static std::optional<std::vector<int>> parseGroups(QStringView text);
    QString groupsText() const;
    static std::optional<std::vector<BeatLevel>> parseLevels(QStringView text);
    QString levelsText() const;

    // Puts every field within its range: for a rhythm read from a file, which may hold anything.
    Rhythm normalised() const;
};

// The common meters offered as presets.
struct Meter {
    const char* name;  // "7/8"
    std::vector<int> groups;
};
const std::vector<Meter>& commonMeters();
