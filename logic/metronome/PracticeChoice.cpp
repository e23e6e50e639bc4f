/*
 * Turns a practice choice into "key=value" lines and back again, and holds one choice that is
 * written to its settings file at each real change. Both directions pass through bounded, so the
 * values held, written and read back share one form: numbers in range, the map path absolute and
 * the section label trimmed. setSettings compares the bounded settings with those it already holds
 * before it writes or emits changed, so setting equal settings again writes no file.
 */
#include "logic/metronome/PracticeChoice.h"

#include "logic/metronome/TempoTable.h"
#include "logic/text/SettingsFile.h"
#include "logic/text/TextNumbers.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <optional>

namespace {
// These are the file's keys, and lines() and parse() both use them, so renaming one changes the
// format in both directions.
const QString kCountIn = QStringLiteral("count-in");
const QString kCountVoice = QStringLiteral("count-voice");
const QString kTrainer = QStringLiteral("trainer");
const QString kTrainerFrom = QStringLiteral("trainer-from");
const QString kTrainerTo = QStringLiteral("trainer-to");
const QString kTrainerStep = QStringLiteral("trainer-step");
const QString kTrainerEvery = QStringLiteral("trainer-every");
const QString kGapPlay = QStringLiteral("gap-play");
const QString kGapMute = QStringLiteral("gap-mute");
const QString kGapRandom = QStringLiteral("gap-random");
const QString kFlashMuted = QStringLiteral("flash-muted");
const QString kMap = QStringLiteral("map");
const QString kFrom = QStringLiteral("from");

// These are the only two values of count-voice; any other text leaves the voice at its default.
const QString kSpoken = QStringLiteral("spoken");
const QString kClick = QStringLiteral("click");

// Text a line can hold whole: no line end in it.
bool fitsOnALine(const QString& text)
{
    // A path or label holding a line break would begin a new line in the file and be read back as
    // another key.
    return !text.contains(u'\n') && !text.contains(u'\r');
}

// The settings within their ranges; a path or label that a line cannot hold is left out.
PracticeChoice::Settings bounded(PracticeChoice::Settings s)
{
    PracticeSetup& p = s.setup;
    p.countIn.bars = std::clamp(p.countIn.bars, 0, CountIn::kMostBars);
    p.trainer.from = std::clamp(p.trainer.from, TempoTable::kSlowest, TempoTable::kFastest);
    p.trainer.to = std::clamp(p.trainer.to, TempoTable::kSlowest, TempoTable::kFastest);
    p.trainer.step = std::clamp(p.trainer.step, SpeedTrainer::kFewestStep, SpeedTrainer::kMostStep);
    p.trainer.everyBars = std::clamp(p.trainer.everyBars, SpeedTrainer::kFewestBars, SpeedTrainer::kMostBars);
    p.gaps.play = std::clamp(p.gaps.play, 0, MutedBars::kMostBars);
    p.gaps.mute = std::clamp(p.gaps.mute, 0, MutedBars::kMostBars);
    p.gaps.randomPercent = std::clamp(p.gaps.randomPercent, 0, 100);
    // A path that cannot sit on one line is dropped, not cut. A relative path is made absolute
    // here against the current folder, so parse, which takes only paths starting with '/', reads
    // it back.
    if (!fitsOnALine(s.mapPath))
        s.mapPath.clear();
    else if (!s.mapPath.isEmpty())
        s.mapPath = QFileInfo(s.mapPath).absoluteFilePath();
    // The label is trimmed because parse trims what it reads, so a label read back equals the one
    // written.
    s.fromSection = fitsOnALine(s.fromSection) ? s.fromSection.trimmed() : QString();
    return s;
}
} // namespace

QStringList PracticeChoice::lines(const Settings& given)
{
    // Bounding first means lines never writes a value that parse would refuse.
    const Settings s = bounded(given);
    const PracticeSetup& p = s.setup;
    return {
        kCountIn + u'=' + QString::number(p.countIn.bars),
        kCountVoice + u'=' + (p.countIn.spoken ? kSpoken : kClick),
        kTrainer + u'=' + SettingsFile::onOffText(p.trainer.on),
        kTrainerFrom + u'=' + QString::number(p.trainer.from),
        kTrainerTo + u'=' + QString::number(p.trainer.to),
        kTrainerStep + u'=' + QString::number(p.trainer.step),
        kTrainerEvery + u'=' + QString::number(p.trainer.everyBars),
        kGapPlay + u'=' + QString::number(p.gaps.play),
        kGapMute + u'=' + QString::number(p.gaps.mute),
        kGapRandom + u'=' + QString::number(p.gaps.randomPercent),
        kFlashMuted + u'=' + SettingsFile::onOffText(p.gaps.flashMuted),
        kMap + u'=' + s.mapPath,
        kFrom + u'=' + s.fromSection,
    };
}

PracticeChoice::Settings PracticeChoice::parse(const QStringList& lines)
{
    const QHash<QString, QString> values = SettingsFile::keyValues(lines);
    Settings s;
    PracticeSetup& p = s.setup;
    // A number is taken only within its range; anything else leaves the default.
    const auto number = [&values](const QString& key, int lo, int hi, int* out) {
        // A value that cannot be read, or that falls outside lo … hi, leaves *out untouched:
        // trainer-step=25, for example, keeps the default step of 1.
        if (const std::optional<int> n = wholeNumber(values.value(key), 4); n && *n >= lo && *n <= hi)
            *out = *n;
    };
    number(kCountIn, 0, CountIn::kMostBars, &p.countIn.bars);
    // Only the exact words spoken or click, after trimming, change the voice.
    if (const QString voice = values.value(kCountVoice).trimmed(); voice == kSpoken || voice == kClick)
        p.countIn.spoken = voice == kSpoken;
    if (const std::optional<bool> on = SettingsFile::onOff(values.value(kTrainer)))
        p.trainer.on = *on;
    number(kTrainerFrom, TempoTable::kSlowest, TempoTable::kFastest, &p.trainer.from);
    number(kTrainerTo, TempoTable::kSlowest, TempoTable::kFastest, &p.trainer.to);
    number(kTrainerStep, SpeedTrainer::kFewestStep, SpeedTrainer::kMostStep, &p.trainer.step);
    number(kTrainerEvery, SpeedTrainer::kFewestBars, SpeedTrainer::kMostBars, &p.trainer.everyBars);
    number(kGapPlay, 0, MutedBars::kMostBars, &p.gaps.play);
    number(kGapMute, 0, MutedBars::kMostBars, &p.gaps.mute);
    number(kGapRandom, 0, 100, &p.gaps.randomPercent);
    if (const std::optional<bool> on = SettingsFile::onOff(values.value(kFlashMuted)))
        p.gaps.flashMuted = *on;
    // The map is kept by its full path; a relative one would depend on where the program was started.
    if (const QString path = values.value(kMap); path.startsWith(u'/'))
        s.mapPath = path;
    s.fromSection = values.value(kFrom).trimmed();
    // The same form as a choice made in the program: what is read is what is written back.
    return bounded(s);
}

// A missing file, or one that fails to read, leaves every default; a file that is read is parsed,
// and whatever it lacks stays at its default.
PracticeChoice::PracticeChoice(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    if (read.status == SettingsFile::ReadResult::Read)
        m_settings = parse(read.lines);
}

QString PracticeChoice::defaultPath() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

void PracticeChoice::setSettings(const Settings& given)
{
    const Settings settings = bounded(given);
    // The comparison is made on bounded settings, so settings that bound to what is held already
    // cause no write and no signal.
    if (settings == m_settings)
        return;
    m_settings = settings;
    // With an empty path the change lives only in memory, yet changed still fires. A failed write
    // keeps the new settings and emits saveFailed before changed.
    if (!m_path.isEmpty()) {
        QString error;
        if (!SettingsFile::write(m_path, lines(m_settings), &error))
            emit saveFailed(m_path, error);
    }
    emit changed();
}

void PracticeChoice::setSetup(const PracticeSetup& setup)
{
    // Keeps the map path and the section, and replaces only the practice programs.
    Settings settings = m_settings;
    settings.setup = setup;
    setSettings(settings);
}
