/*
 * Gives each beat level its name, letter and gain from one table, and builds, resizes, reads and
 * writes bar rhythms. `standard` makes the plain bar, `grouped` builds on it and marks later group
 * starts strong, and `withBeats` resizes a rhythm, falling back to one group when the count
 * changes. The text forms are read back by `parseGroups` and `parseLevels`, and `parseGroups`
 * checks its result through `grouped`. `normalised` pulls a rhythm from a file back into range.
 */
#include "logic/metronome/Rhythm.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
// One row per BeatLevel, looked up by the enum's value, so the rows must stay in the enum's order.
struct LevelInfo {
    const char* name;
    const char* caption;
    char letter;
    double gainDb;
    bool accentSound;
};
constexpr std::array<LevelInfo, BeatLevels::kCount> kLevels{{
    {"accent", "Accent", 'a', 0.0, true},
    {"strong", "Strong", 's', -6.0, true},
    {"normal", "Normal", 'n', 0.0, false},
    {"soft", "Soft", 'w', -12.0, false},
    {"silent", "Silent", 'x', -std::numeric_limits<double>::infinity(), false},
}};

// No range check: `level` must be one of the five values, which `normalised` ensures for rhythms
// read from a file.
const LevelInfo& info(BeatLevel level) { return kLevels[std::size_t(level)]; }
} // namespace

QString BeatLevels::name(BeatLevel level) { return QString::fromLatin1(info(level).name); }
QString BeatLevels::caption(BeatLevel level) { return QString::fromLatin1(info(level).caption); }
QChar BeatLevels::letter(BeatLevel level) { return QLatin1Char(info(level).letter); }

// Only the given letter is lowered, so 'A' and 'a' both give Accent; the table's letters are
// lowercase.
std::optional<BeatLevel> BeatLevels::fromLetter(QChar letter)
{
    for (int i = 0; i < kCount; ++i)
        if (letter.toLower() == QLatin1Char(kLevels[std::size_t(i)].letter))
            return BeatLevel(i);
    return std::nullopt;
}

double BeatLevels::gainDb(BeatLevel level) { return info(level).gainDb; }

float BeatLevels::gain(BeatLevel level)
{
    // Silent returns 0 directly. Others convert dB to a factor: Strong, -6 dB, gives about 0.50;
    // Soft, -12 dB, about 0.25.
    return level == BeatLevel::Silent ? 0.0f : float(std::pow(10.0, info(level).gainDb / 20.0));
}

bool BeatLevels::usesAccentSound(BeatLevel level) { return info(level).accentSound; }

// Wraps around: Silent (4) plus 1 is 5, and 5 % 5 gives Accent (0).
BeatLevel BeatLevels::next(BeatLevel level) { return BeatLevel((int(level) + 1) % kCount); }

Rhythm Rhythm::standard(int beats)
{
    Rhythm rhythm;
    rhythm.beats = std::clamp(beats, kFewestBeats, kMostBeats);
    rhythm.groups = {};
    rhythm.groups[0] = rhythm.beats;
    rhythm.groupCount = 1;
    // Fills all kMostBeats slots, not just `beats`, so slots past the bar hold Normal.
    rhythm.levels.fill(BeatLevel::Normal);
    // A one-beat bar gets no accent.
    if (rhythm.beats > 1)
        rhythm.levels[0] = BeatLevel::Accent;
    return rhythm;
}

std::optional<Rhythm> Rhythm::grouped(const std::vector<int>& groups)
{
    // Limits the group count before anything is copied into the fixed array of kMostBeats.
    if (groups.empty() || int(groups.size()) > kMostBeats)
        return std::nullopt;
    int beats = 0;
    for (int g : groups) {
        if (g < 1 || g > kMostBeats)
            return std::nullopt;
        beats += g;
    }
    if (beats > kMostBeats)
        return std::nullopt;
    Rhythm rhythm = standard(beats);
    rhythm.groups = {};
    std::copy(groups.begin(), groups.end(), rhythm.groups.begin());
    rhythm.groupCount = int(groups.size());
    // Starts at beat 1 so the accent from `standard` stays. For {2,2,3}: 7 beats, with beats 2 and
    // 4 made Strong.
    for (int beat = 1; beat < beats; ++beat)
        if (rhythm.startsGroup(beat))
            rhythm.levels[std::size_t(beat)] = BeatLevel::Strong;
    return rhythm;
}

Rhythm Rhythm::withBeats(int beats) const
{
    beats = std::clamp(beats, kFewestBeats, kMostBeats);
    Rhythm rhythm = *this;
    rhythm.beats = beats;
    // Slots from the old bar's end onward become Normal, so beats added by growing come in normal.
    // When shrinking, the slots between the new and old ends keep their levels.
    for (int beat = this->beats; beat < kMostBeats; ++beat)
        rhythm.levels[std::size_t(beat)] = BeatLevel::Normal;
    if (this->beats == 1 && beats > 1 && levels[0] == BeatLevel::Normal)
        rhythm.levels[0] = BeatLevel::Accent;
    // A bar of one beat sounds every beat alike, as the metronome always has: its accent goes.
    if (this->beats > 1 && beats == 1 && levels[0] == BeatLevel::Accent)
        rhythm.levels[0] = BeatLevel::Normal;
    // Same beat count keeps the grouping; any other count resets to one group.
    if (beats != this->beats) {
        rhythm.groups = {};
        rhythm.groups[0] = beats;
        rhythm.groupCount = 1;
    }
    return rhythm;
}

std::vector<int> Rhythm::groupList() const { return {groups.begin(), groups.begin() + groupCount}; }

// Walks the group starts until they pass `beat`. For groups {3,2} the starts are 0 and 3.
bool Rhythm::startsGroup(int beat) const
{
    int start = 0;
    for (int g = 0; g < groupCount && start <= beat; ++g) {
        if (start == beat)
            return true;
        start += groups[std::size_t(g)];
    }
    return false;
}

int Rhythm::subdivisionAt(int j) const
{
    const int n = std::clamp(subdivisions, 1, kMostSubdivisions);
    j = std::clamp(j, 0, n - 1);
    // With 4 subdivisions and swing 60: two pairs of 3000 units, so clicks fall at 0, 1800, 3000
    // and 4800 instead of 0, 1500, 3000 and 4500.
    if (n == 2 || n == 4) {
        // Pairs of clicks: the pair's first on its straight place, the second at `swing` % of the pair.
        const int pairs = n / 2;
        const int pairUnits = kBeatUnits / pairs;
        const int pairStart = (j / 2) * pairUnits;
        return j % 2 == 0 ? pairStart : pairStart + pairUnits * std::clamp(swing, kLeastSwing, kMostSwing) / 100;
    }
    // Straight: with 3 subdivisions, j = 2 gives 2 × 6000 / 3 = 4000.
    return j * kBeatUnits / n;
}

std::optional<std::vector<int>> Rhythm::parseGroups(QStringView text)
{
    // "3" is one group; an empty text gives one empty part, which is rejected below.
    const QStringList parts = text.trimmed().toString().split(QLatin1Char('+'));
    std::vector<int> groups;
    for (const QString& part : parts) {
        const QString digits = part.trimmed();
        bool ok = false;
        const int g = digits.toInt(&ok);
        // The digit check rejects a sign such as "-2", which toInt would accept.
        if (!ok || digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        groups.push_back(g);
    }
    // `grouped` checks each group is at least 1 and that they add up to at most 12.
    if (!grouped(groups))
        return std::nullopt;
    return groups;
}

QString Rhythm::groupsText() const
{
    QStringList parts;
    for (int g : groupList())
        parts << QString::number(g);
    return parts.join(QLatin1Char('+'));
}

std::optional<std::vector<BeatLevel>> Rhythm::parseLevels(QStringView text)
{
    std::vector<BeatLevel> levels;
    // Commas and spaces are skipped, so "a,s" and "as" read alike. The count is not compared with
    // any bar's beats here.
    for (QChar c : text.trimmed()) {
        if (c == QLatin1Char(',') || c.isSpace())
            continue;
        const std::optional<BeatLevel> level = BeatLevels::fromLetter(c);
        if (!level)
            return std::nullopt;
        levels.push_back(*level);
    }
    if (levels.empty() || int(levels.size()) > kMostBeats)
        return std::nullopt;
    return levels;
}

QString Rhythm::levelsText() const
{
    QString text;
    // Writes only the bar's own beats, comma separated, e.g. "a,n,n,n".
    for (int beat = 0; beat < beats; ++beat) {
        if (beat > 0)
            text += QLatin1Char(',');
        text += BeatLevels::letter(levels[std::size_t(beat)]);
    }
    return text;
}

Rhythm Rhythm::normalised() const
{
    Rhythm rhythm = *this;
    rhythm.beats = std::clamp(beats, kFewestBeats, kMostBeats);
    // The count is clamped so a bad `groupCount` cannot read past the array.
    const std::vector<int> list(groups.begin(), groups.begin() + std::clamp(groupCount, 0, kMostBeats));
    const bool groupsFit = !list.empty() && std::all_of(list.begin(), list.end(), [](int g) { return g >= 1; })
                           && std::accumulate(list.begin(), list.end(), 0) == rhythm.beats;
    if (!groupsFit) {
        rhythm.groups = {};
        rhythm.groups[0] = rhythm.beats;
        rhythm.groupCount = 1;
    }
    // All twelve slots are checked, since a value from a file may be any integer.
    for (BeatLevel& level : rhythm.levels)
        if (int(level) < 0 || int(level) >= BeatLevels::kCount)
            level = BeatLevel::Normal;
    if (int(rhythm.subdivisionLevel) < 0 || int(rhythm.subdivisionLevel) >= BeatLevels::kCount)
        rhythm.subdivisionLevel = BeatLevel::Soft;
    rhythm.subdivisions = std::clamp(subdivisions, 1, kMostSubdivisions);
    rhythm.swing = std::clamp(swing, kLeastSwing, kMostSwing);
    return rhythm;
}

const std::vector<Meter>& commonMeters()
{
    // Built once, on the first call.
    static const std::vector<Meter> meters{
        {"2/4", {2}}, {"3/4", {3}}, {"4/4", {4}}, {"5/4", {3, 2}},
        {"6/8", {3, 3}}, {"7/8", {2, 2, 3}}, {"9/8", {3, 3, 3}}, {"12/8", {3, 3, 3, 3}},
    };
    return meters;
}
