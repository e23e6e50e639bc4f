/*
 * Keeps the metronome's rhythm, its two sounds and its volume in a settings file of "key=value"
 * lines. lines() writes a Settings out and parse() reads one back; a value parse() cannot accept
 * leaves that part at its default. The constructor reads the file once. Each setter normalises or
 * clamps its value, returns early when nothing changes, then calls save() and emits its signal.
 * save() writes the whole file at once, unless writes are held; then it only marks the settings
 * unsaved, so that holdWrites(false) or the destructor writes them later.
 */
#include "logic/metronome/RhythmChoice.h"

#include "logic/sound/ClickSounds.h"
#include "logic/text/SettingsFile.h"
#include "logic/text/TextNumbers.h"

#include <QHash>

#include <algorithm>

namespace {
// lines() writes and parse() reads by these same keys, so renaming one makes files already written
// lose that value.
const QString kBeats = QStringLiteral("beats");
const QString kGroups = QStringLiteral("groups");
const QString kLevels = QStringLiteral("levels");
const QString kSubdivisions = QStringLiteral("subdivisions");
const QString kSubdivisionLevel = QStringLiteral("subdivision-level");
const QString kSwing = QStringLiteral("swing");
const QString kBeatSound = QStringLiteral("beat-sound");
const QString kSubdivisionSound = QStringLiteral("subdivision-sound");
const QString kVolume = QStringLiteral("volume");

// A sound as the file may name it: a built-in name, or an absolute path.
bool usableSound(const QString& sound)
{
    // The path must start with '/' and hold no line break, since a newline written by lines()
    // would split its "key=value" line in two.
    return ClickSounds::isBuiltIn(sound) || (sound.startsWith(QLatin1Char('/')) && !sound.contains(QLatin1Char('\n')));
}
} // namespace

// Only the sounds need setting here; the rhythm and volume take their member defaults.
RhythmChoice::Settings::Settings() : beatSound(ClickSounds::kDefault), subdivisionSound(ClickSounds::kDefault) {}

// Each field becomes one line in a fixed order; parse() looks the keys up by name, so the order
// does not matter for reading.
QStringList RhythmChoice::lines(const Settings& s)
{
    const Rhythm& r = s.rhythm;
    return {
        kBeats + u'=' + QString::number(r.beats),
        kGroups + u'=' + r.groupsText(),
        kLevels + u'=' + r.levelsText(),
        kSubdivisions + u'=' + QString::number(r.subdivisions),
        kSubdivisionLevel + u'=' + BeatLevels::letter(r.subdivisionLevel),
        kSwing + u'=' + QString::number(r.swing),
        kBeatSound + u'=' + s.beatSound,
        kSubdivisionSound + u'=' + s.subdivisionSound,
        kVolume + u'=' + QString::number(s.volume),
    };
}

RhythmChoice::Settings RhythmChoice::parse(const QStringList& lines)
{
    const QHash<QString, QString> values = SettingsFile::keyValues(lines);
    Settings s;
    // The bar: its beats, then the grouping when it adds up to them, then the levels given.
    int beats = 1;
    if (const std::optional<int> n = wholeNumber(values.value(kBeats), 4); n && *n >= Rhythm::kFewestBeats && *n <= Rhythm::kMostBeats)
        beats = *n;
    Rhythm rhythm = Rhythm::standard(beats);
    // A grouping is taken only when it yields exactly the beats already read: beats=7 with groups
    // giving 6 beats keeps the standard 7-beat rhythm.
    if (const auto groups = Rhythm::parseGroups(values.value(kGroups))) {
        if (const std::optional<Rhythm> grouped = Rhythm::grouped(*groups); grouped && grouped->beats == beats)
            rhythm = *grouped;
    }
    // Levels are copied beat by beat, as far as both the bar and the list go: with beats=4, six
    // levels set all four beats, and two levels set beats 0 and 1 and leave the rest.
    if (const auto levels = Rhythm::parseLevels(values.value(kLevels))) {
        for (int beat = 0; beat < std::min(beats, int(levels->size())); ++beat)
            rhythm.levels[std::size_t(beat)] = (*levels)[std::size_t(beat)];
    }
    if (const std::optional<int> n = wholeNumber(values.value(kSubdivisions), 4); n && *n >= 1 && *n <= Rhythm::kMostSubdivisions)
        rhythm.subdivisions = *n;
    // Only a value that is a single letter once trimmed is looked up; "AB" or an empty value keeps
    // the default level.
    if (const QString letter = values.value(kSubdivisionLevel).trimmed(); letter.size() == 1)
        if (const std::optional<BeatLevel> level = BeatLevels::fromLetter(letter.front()))
            rhythm.subdivisionLevel = *level;
    if (const std::optional<int> n = wholeNumber(values.value(kSwing), 4); n && *n >= Rhythm::kLeastSwing && *n <= Rhythm::kMostSwing)
        rhythm.swing = *n;
    // The rhythm is stored normalised, as setRhythm() stores it, so a loaded rhythm compares equal
    // to one a setter would keep.
    s.rhythm = rhythm.normalised();
    if (const QString sound = values.value(kBeatSound).trimmed(); usableSound(sound))
        s.beatSound = sound;
    if (const QString sound = values.value(kSubdivisionSound).trimmed(); usableSound(sound))
        s.subdivisionSound = sound;
    // A volume above 100 is refused, and kDefaultVolume stays.
    if (const std::optional<int> n = wholeNumber(values.value(kVolume), 4); n && *n <= 100)
        s.volume = *n;
    return s;
}

RhythmChoice::RhythmChoice(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    // Any status other than Read leaves every default in place, but m_path is still kept, so the
    // first change writes the file.
    if (read.status == SettingsFile::ReadResult::Read)
        m_settings = parse(read.lines);
}

RhythmChoice::~RhythmChoice()
{
    // The hold is cleared first so that save() writes rather than just marking the settings
    // unsaved again.
    m_holding = false;
    if (m_unsaved)
        save();
}

void RhythmChoice::holdWrites(bool hold)
{
    m_holding = hold;
    // Ending a hold writes once, and only when some change came while it lasted.
    if (!hold && m_unsaved)
        save();
}

QString RhythmChoice::defaultPath() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

void RhythmChoice::setRhythm(const Rhythm& rhythm)
{
    const Rhythm normalised = rhythm.normalised();
    // Comparing after normalising means two inputs that normalise alike cause no write and no
    // signal.
    if (normalised == m_settings.rhythm)
        return;
    m_settings.rhythm = normalised;
    save();
    emit rhythmChanged();
}

void RhythmChoice::setBeatSound(const QString& sound)
{
    // An empty sound is refused; no other check is made here, unlike the usableSound() check in
    // parse().
    if (sound.isEmpty() || sound == m_settings.beatSound)
        return;
    m_settings.beatSound = sound;
    save();
    emit soundsChanged();
}

void RhythmChoice::setSubdivisionSound(const QString& sound)
{
    if (sound.isEmpty() || sound == m_settings.subdivisionSound)
        return;
    m_settings.subdivisionSound = sound;
    save();
    emit soundsChanged();
}

void RhythmChoice::setVolume(int percent)
{
    // 130 is stored as 100 and -5 as 0; a value that clamps to the current volume does nothing.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_settings.volume)
        return;
    m_settings.volume = percent;
    save();
    emit volumeChanged();
}

void RhythmChoice::save()
{
    // While holding, the change is remembered for later; otherwise the flag is cleared even for an
    // empty path, so the destructor never writes one.
    m_unsaved = m_holding;
    if (m_path.isEmpty() || m_holding)
        return;
    QString error;
    // After a failed write m_unsaved stays false: the file is tried again only at the next change.
    if (!SettingsFile::write(m_path, lines(m_settings), &error))
        emit saveFailed(m_path, error);
}
