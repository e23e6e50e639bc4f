/*
 * Builds the Rhythm and Sound window and keeps its controls in step with a shared RhythmChoice.
 * Every edit copies the choice's current Rhythm, changes one part and hands it back with
 * setRhythm; the choice's rhythmChanged, soundsChanged and volumeChanged signals call showRhythm,
 * showSounds and showVolume, which set the controls under signal blockers so that showing a value
 * does not send it back as a new edit. Sound files go through MetronomeSounds, and the export
 * renders bars with ClickTrack, either straight from the rhythm or from a practice set-up's bar
 * plan, then writes them with a replaceable writer.
 */
#include "rhythm/RhythmWindow.h"

#include "logic/metronome/RhythmChoice.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/ClickTrack.h"
#include "logic/sound/Mixer.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "rhythm/BeatCell.h"
#include "sound/MetronomeSounds.h"
#include "sound/SoundModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// One writer shared by every window, held in a function-local static; it starts empty, and an
// empty writer makes exportClickTrack fall back to SoundModule::writeClickTrack.
RhythmWindow::TrackWriter& trackWriter()
{
    static RhythmWindow::TrackWriter writer;
    return writer;
}

// The item of a sound box that asks for a file.
const QString kOtherFile = QStringLiteral("\x01other");

// Rhythm `next`, keeping the subdivisions of `now`.
Rhythm keepingSubdivisions(Rhythm next, const Rhythm& now)
{
    // A meter or grouping builds a fresh Rhythm; copying these three fields over it means such a
    // choice only changes the bar, not the clicks between beats.
    next.subdivisions = now.subdivisions;
    next.subdivisionLevel = now.subdivisionLevel;
    next.swing = now.swing;
    return next;
}

QString minutesText(double seconds)
{
    // Rounds to whole seconds before splitting, with the seconds padded to two digits: 125.6 gives
    // 126, shown as "2:06".
    const long whole = std::lround(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

// Replaces the shared writer for every window, those already open included, since each export
// reads it at the time of writing.
void RhythmWindow::setTrackWriter(TrackWriter writer) { trackWriter() = std::move(writer); }

RhythmWindow::RhythmWindow(RhythmChoice& choice, MetronomeSounds& sounds, Tempo tempo)
    : AppWindow(QStringLiteral("Rhythm and Sound"), 10, 10, false), m_choice(choice), m_sounds(sounds),
      m_tempo(std::move(tempo))
{
    setObjectName(QStringLiteral("RhythmWindow"));
    setTitleBarButtons(true);
    // Everything is laid out on the client widget supplied by AppWindow.
    QWidget* w = client();
    // The window's size follows its layout (and so the font).
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* page = new QVBoxLayout(w);

    // ---- The bar
    auto* bar = named(new QGroupBox(QStringLiteral("Bar")), "barGroup");
    auto* barGrid = new QGridLayout(bar);
    rhythmBeats = named(new QSpinBox, "rhythmBeats");
    rhythmBeats->setRange(Rhythm::kFewestBeats, Rhythm::kMostBeats);
    meter = named(new QComboBox, "meter");
    meter->addItem(QStringLiteral("Custom"));
    for (const Meter& m : commonMeters())
        meter->addItem(QString::fromLatin1(m.name));
    grouping = named(new QLineEdit, "grouping");
    grouping->setPlaceholderText(QStringLiteral("2+2+3"));
    grouping->setToolTip(QStringLiteral("The bar's groups of beats, joined by +: 2+2+3 for 7/8"));
    auto* fields = new QHBoxLayout;
    fields->addWidget(labelFor(QStringLiteral("&Beats per bar:"), rhythmBeats, "rhythmBeatsLabel"));
    fields->addWidget(rhythmBeats);
    fields->addSpacing(12);
    fields->addWidget(labelFor(QStringLiteral("&Meter:"), meter, "meterLabel"));
    fields->addWidget(meter);
    fields->addSpacing(12);
    fields->addWidget(labelFor(QStringLiteral("&Grouping:"), grouping, "groupingLabel"));
    fields->addWidget(grouping, 1);
    barGrid->addLayout(fields, 0, 0);
    auto* cells = new QHBoxLayout;
    cells->setSpacing(4);
    // All kMostBeats cells are made once; showRhythm hides those past the bar's length, so
    // changing the beat count never creates or deletes widgets. Each lambda captures its own beat
    // index.
    for (int beat = 0; beat < Rhythm::kMostBeats; ++beat) {
        auto* cell = new BeatCell;
        cell->setObjectName(QStringLiteral("beatCell%1").arg(beat + 1));
        connect(cell, &BeatCell::clicked, this, [this, beat] { cellClicked(beat); });
        cells->addWidget(cell);
        beatCells << cell;
    }
    cells->addStretch(1);
    barGrid->addLayout(cells, 1, 0);
    groupingMessage = named(new QLabel, "groupingMessage");
    groupingMessage->setWordWrap(true);
    groupingMessage->setStyleSheet(QStringLiteral("color: rgb(190, 20, 20);"));
    groupingMessage->hide();
    barGrid->addWidget(groupingMessage, 2, 0);
    auto* hint = named(new QLabel(QStringLiteral("Click a beat, or press Space on it, to step its level: accent, strong, "
                                                 "normal, soft, silent.")),
                       "beatHint");
    hint->setWordWrap(true);
    barGrid->addWidget(hint, 3, 0);
    page->addWidget(bar);

    // ---- Subdivisions
    auto* sub = named(new QGroupBox(QStringLiteral("Subdivisions")), "subdivisionGroup");
    auto* subGrid = new QGridLayout(sub);
    subdivisions = named(new QSpinBox, "subdivisions");
    subdivisions->setRange(1, Rhythm::kMostSubdivisions);
    subdivisions->setToolTip(QStringLiteral("Clicks per beat, the beat's own click included (1: none between beats)"));
    subdivisionLevel = named(new QComboBox, "subdivisionLevel");
    // Items are added in BeatLevel order, so a combo index equals int(level); the lambda that
    // reads the index and showRhythm both rely on this.
    for (int level = 0; level < BeatLevels::kCount; ++level)
        subdivisionLevel->addItem(BeatCell::levelText(BeatLevel(level)));
    subdivisionSound = named(new QComboBox, "subdivisionSound");
    swing = named(new QSlider(Qt::Horizontal), "swing");
    swing->setRange(Rhythm::kLeastSwing, Rhythm::kMostSwing);
    swing->setPageStep(5);
    swing->setToolTip(QStringLiteral("Where the off-beat falls, for 2 and 4 clicks per beat: 50 % is straight"));
    swingValue = named(new QLabel, "swingValue");
    swingValue->setMinimumWidth(swingValue->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    subGrid->addWidget(labelFor(QStringLiteral("&Clicks per beat:"), subdivisions, "subdivisionsLabel"), 0, 0);
    subGrid->addWidget(subdivisions, 0, 1);
    subGrid->addWidget(labelFor(QStringLiteral("&Level:"), subdivisionLevel, "subdivisionLevelLabel"), 0, 2);
    subGrid->addWidget(subdivisionLevel, 0, 3);
    subGrid->addWidget(labelFor(QStringLiteral("S&ound:"), subdivisionSound, "subdivisionSoundLabel"), 1, 0);
    subGrid->addWidget(subdivisionSound, 1, 1, 1, 4);
    swingLabel = labelFor(QStringLiteral("S&wing:"), swing, "swingLabel");
    subGrid->addWidget(swingLabel, 2, 0);
    subGrid->addWidget(swing, 2, 1, 1, 3);
    subGrid->addWidget(swingValue, 2, 4);
    subdivisionSound->setAccessibleName(QStringLiteral("Subdivision sound"));
    subdivisionLevel->setAccessibleName(QStringLiteral("Subdivision level"));
    subGrid->setColumnStretch(3, 1);
    page->addWidget(sub);

    // ---- Sound
    auto* sound = named(new QGroupBox(QStringLiteral("Sound")), "soundGroup");
    auto* soundGrid = new QGridLayout(sound);
    beatSound = named(new QComboBox, "beatSound");
    preview = named(new QPushButton(QStringLiteral("&Preview")), "preview");
    preview->setToolTip(QStringLiteral("Plays the accent and the click"));
    volume = named(new QSlider(Qt::Horizontal), "volume");
    volume->setRange(0, 100);
    volume->setPageStep(10);
    volumeValue = named(new QLabel, "volumeValue");
    volumeValue->setMinimumWidth(volumeValue->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    soundGrid->addWidget(labelFor(QStringLiteral("Beat &sound:"), beatSound, "beatSoundLabel"), 0, 0);
    soundGrid->addWidget(beatSound, 0, 1);
    soundGrid->addWidget(preview, 0, 2);
    soundGrid->addWidget(labelFor(QStringLiteral("&Volume:"), volume, "volumeLabel"), 1, 0);
    soundGrid->addWidget(volume, 1, 1);
    soundGrid->addWidget(volumeValue, 1, 2);
    soundGrid->setColumnStretch(1, 1);
    page->addWidget(sound);

    // ---- Click track
    auto* track = named(new QGroupBox(QStringLiteral("Click Track")), "trackGroup");
    auto* trackGrid = new QGridLayout(track);
    exportBars = named(new QSpinBox, "exportBars");
    exportBars->setRange(1, 999);
    exportBars->setValue(8);
    exportButton = named(new QPushButton(QStringLiteral("&Export Click Track…")), "exportButton");
    exportButton->setToolTip(QStringLiteral("Writes the bars at the main window's tempo to a WAV or FLAC file"));
    exportStatus = named(new QLabel, "exportStatus");
    exportStatus->setWordWrap(true);
    exportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    exportStatus->hide(); // until a track is written
    trackGrid->addWidget(labelFor(QStringLiteral("B&ars:"), exportBars, "exportBarsLabel"), 0, 0);
    trackGrid->addWidget(exportBars, 0, 1);
    trackGrid->addWidget(exportButton, 0, 2);
    trackGrid->setColumnStretch(3, 1);
    trackGrid->addWidget(exportStatus, 1, 0, 1, 4);
    page->addWidget(track);
    // A number typed in a box applies when it is complete (Return, Tab, the arrows), not digit by digit:
    // "12" passes through a bar of one beat, which would lose the levels set.
    for (QSpinBox* box : {rhythmBeats, subdivisions, exportBars})
        box->setKeyboardTracking(false);
    // The wrapping labels take the width the rest gives them, not their own.
    for (QLabel* label : {hint, groupingMessage, exportStatus})
        label->setMinimumWidth(1);

    // withBeats builds the new bar from the current one; setRhythm then emits rhythmChanged, which
    // redraws the cells through showRhythm.
    connect(rhythmBeats, &QSpinBox::valueChanged, this, [this](int beats) {
        m_choice.setRhythm(m_choice.rhythm().withBeats(beats));
    });
    // Index 0 is "Custom" and index i + 1 is commonMeters()[i]; meterChosen and showRhythm both
    // use this offset.
    connect(meter, &QComboBox::currentIndexChanged, this, &RhythmWindow::meterChosen);
    // Only editingFinished applies the text, so a half-typed grouping is never parsed.
    connect(grouping, &QLineEdit::editingFinished, this, [this] { applyGrouping(); });
    connect(subdivisions, &QSpinBox::valueChanged, this, [this](int n) {
        Rhythm r = m_choice.rhythm();
        r.subdivisions = n;
        m_choice.setRhythm(r);
    });
    connect(subdivisionLevel, &QComboBox::currentIndexChanged, this, [this](int index) {
        Rhythm r = m_choice.rhythm();
        // The clamp keeps a stray index, such as the −1 a combo reports when emptied, from
        // becoming a level outside the table.
        r.subdivisionLevel = BeatLevel(std::clamp(index, 0, BeatLevels::kCount - 1));
        m_choice.setRhythm(r);
    });
    connect(swing, &QSlider::valueChanged, this, [this](int percent) {
        Rhythm r = m_choice.rhythm();
        r.swing = percent;
        m_choice.setRhythm(r);
    });
    connect(beatSound, &QComboBox::currentIndexChanged, this, [this] { soundChosen(beatSound, true); });
    connect(subdivisionSound, &QComboBox::currentIndexChanged, this, [this] { soundChosen(subdivisionSound, false); });
    connect(preview, &QPushButton::clicked, this, [this] { m_sounds.preview(); });
    // The volume is still sent at every step; holdWrites below only brackets the drag.
    connect(volume, &QSlider::valueChanged, this, [this](int percent) { m_choice.setVolume(percent); });
    // A drag is heard at every step and kept once, when the slider is let go.
    for (QSlider* slider : {volume, swing}) {
        connect(slider, &QSlider::sliderPressed, this, [this] { m_choice.holdWrites(true); });
        connect(slider, &QSlider::sliderReleased, this, [this] { m_choice.holdWrites(false); });
    }
    connect(exportButton, &QPushButton::clicked, this, &RhythmWindow::exportClickTrack);
    // These connections make the window follow changes made anywhere else too, and the three calls
    // after them fill the controls with the choice's values at opening.
    connect(&m_choice, &RhythmChoice::rhythmChanged, this, &RhythmWindow::showRhythm);
    connect(&m_choice, &RhythmChoice::soundsChanged, this, &RhythmWindow::showSounds);
    connect(&m_choice, &RhythmChoice::volumeChanged, this, &RhythmWindow::showVolume);
    showRhythm();
    showSounds();
    showVolume();
}

void RhythmWindow::showRhythm()
{
    const Rhythm& r = m_choice.rhythm();
    {
        // Without the blockers each setValue would fire its valueChanged lambda and call setRhythm
        // again with the value just shown.
        const QSignalBlocker b1(rhythmBeats), b2(meter), b3(subdivisions), b4(subdivisionLevel), b5(swing);
        rhythmBeats->setValue(r.beats);
        int shown = 0;
        const std::vector<Meter>& meters = commonMeters();
        for (std::size_t i = 0; i < meters.size(); ++i)
            if (meters[i].groups == r.groupList())
                shown = int(i) + 1;
        // The loop keeps the last meter whose groups equal the bar's; if none match, shown stays 0
        // and the box reads "Custom".
        meter->setCurrentIndex(shown);
        subdivisions->setValue(r.subdivisions);
        subdivisionLevel->setCurrentIndex(int(r.subdivisionLevel));
        swing->setValue(r.swing);
    }
    // The field shows the bar's grouping, unless it is being mended after a refusal.
    if (!grouping->hasFocus() || groupingMessage->isHidden()) {
        grouping->setText(r.groupsText());
        groupingMessage->hide();
        grouping->setAccessibleDescription(QString());
    }
    // Cells are shown for beats 0 to beats − 1 and hidden after; with 7 beats, cells 7 to 11 are
    // hidden and keep their old state until shown again.
    for (int beat = 0; beat < beatCells.size(); ++beat) {
        beatCells[beat]->setVisible(beat < r.beats);
        if (beat < r.beats)
            beatCells[beat]->showBeat(beat, r.beats, r.levels[std::size_t(beat)], r.startsGroup(beat));
    }
    // Swing moves the off-beat of 2 and 4 clicks per beat only.
    const bool swings = r.subdivisions == 2 || r.subdivisions == 4;
    swing->setEnabled(swings);
    swingLabel->setEnabled(swings);
    swingValue->setEnabled(swings);
    swingValue->setText(QStringLiteral("%1 %").arg(r.swing));
}

void RhythmWindow::fillSoundBox(QComboBox* box, const QString& sound)
{
    // Blocked so that clearing and refilling the box does not fire soundChosen for every item.
    const QSignalBlocker block(box);
    box->clear();
    for (const QString& name : ClickSounds::names())
        box->addItem(ClickSounds::caption(name), name);
    // A sound that is not built in is a file path: it gets its own item named by the file's name,
    // with the full path as the item's tooltip.
    if (!ClickSounds::isBuiltIn(sound)) {
        box->addItem(QFileInfo(sound).fileName(), sound);
        box->setItemData(box->count() - 1, sound, Qt::ToolTipRole);
    }
    box->addItem(QStringLiteral("Other File…"), kOtherFile);
    // findData returns −1 when the sound is missing from the box; max turns that into the first
    // item.
    box->setCurrentIndex(std::max(0, box->findData(sound)));
}

void RhythmWindow::showSounds()
{
    fillSoundBox(beatSound, m_choice.beatSound());
    fillSoundBox(subdivisionSound, m_choice.subdivisionSound());
}

void RhythmWindow::showVolume()
{
    const QSignalBlocker block(volume);
    volume->setValue(m_choice.volume());
    volumeValue->setText(QStringLiteral("%1 %").arg(m_choice.volume()));
}

void RhythmWindow::cellClicked(int beat)
{
    Rhythm r = m_choice.rhythm();
    // A guard for a cell past the bar's length, which showRhythm keeps hidden.
    if (beat >= r.beats)
        return;
    r.levels[std::size_t(beat)] = BeatLevels::next(r.levels[std::size_t(beat)]);
    m_choice.setRhythm(r);
}

void RhythmWindow::meterChosen(int index)
{
    const std::vector<Meter>& meters = commonMeters();
    // Index 0 ("Custom") or any index outside the table is a no-op; showRhythm sets the box back
    // to what the bar really matches.
    if (index < 1 || index > int(meters.size())) {
        showRhythm(); // "Custom" is what the bar is when no preset matches it; choosing it changes nothing
        return;
    }
    // When grouped gives no rhythm for the meter's groups, nothing changes.
    if (const std::optional<Rhythm> r = Rhythm::grouped(meters[std::size_t(index - 1)].groups))
        m_choice.setRhythm(keepingSubdivisions(*r, m_choice.rhythm()));
}

bool RhythmWindow::applyGrouping()
{
    const QString text = grouping->text().trimmed();
    const std::optional<std::vector<int>> groups = Rhythm::parseGroups(text);
    // A refused grouping leaves the bar as it was; the message is shown and also set as the
    // field's accessible description, and while the field keeps the focus showRhythm does not
    // overwrite the text being mended.
    if (!groups) {
        const QString message =
            QStringLiteral("\"%1\" is not a grouping. Give the beats of each group joined by +, such as 2+2+3, "
                           "adding up to 12 beats at most. The bar is unchanged.")
                .arg(text);
        groupingMessage->setText(message);
        groupingMessage->show();
        grouping->setAccessibleDescription(message);
        return false;
    }
    groupingMessage->hide();
    groupingMessage->clear();
    grouping->setAccessibleDescription(QString());
    // The same grouping again keeps the levels set by hand.
    if (*groups != m_choice.rhythm().groupList())
        m_choice.setRhythm(keepingSubdivisions(*Rhythm::grouped(*groups), m_choice.rhythm()));
    // The field is rewritten from the bar, so the text typed is replaced by the bar's own form of
    // its grouping.
    grouping->setText(m_choice.rhythm().groupsText());
    return true;
}

void RhythmWindow::soundChosen(QComboBox* box, bool beat)
{
    QString sound = box->currentData().toString();
    // Picking "Other File…" opens a file dialog; an empty result means the dialog was cancelled.
    if (sound == kOtherFile)
        sound = Platform::openFileName(this, QStringLiteral("Choose a Sound File"),
                                       QStringLiteral("Sound files (*.wav *.flac *.ogg *.oga);;All files (*)"));
    bool taken = false;
    if (!sound.isEmpty())
        taken = beat ? m_sounds.chooseBeatSound(sound, this) : m_sounds.chooseSubdivisionSound(sound, this);
    // Cancelled, or a file that cannot be used: the box shows the sound in use again.
    if (!taken)
        showSounds();
}

void RhythmWindow::exportClickTrack()
{
    QString path = Platform::saveFileName(this, QStringLiteral("Export Click Track"), QStringLiteral("click-track.wav"),
                                          QStringLiteral("WAV sound (*.wav);;FLAC sound (*.flac)"));
    if (path.isEmpty())
        return;
    // A name with no suffix gets .wav, so "practice" becomes "practice.wav"; any suffix other than
    // wav or flac, such as "practice.mp3", is refused with a message and nothing is written.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        path += QStringLiteral(".wav");
    else if (suffix != u"wav" && suffix != u"flac") {
        Platform::message(this, QStringLiteral("A click track is written as WAV or FLAC: name the file with .wav or "
                                               ".flac at its end (\"%1\" was given).")
                                    .arg(QFileInfo(path).fileName()));
        return;
    }
    const Rhythm rhythm = m_choice.rhythm();
    // Without a tempo source a fixed value stands in as the beats per minute.
    const int bpm = m_tempo ? m_tempo() : 146;
    const int bars = exportBars->value();
    // With a practice set-up in use the track is what a Start plays: its count-in, steps, muted bars or map.
    const std::shared_ptr<const BarPlan> plan = m_planSource ? m_planSource(bpm, rhythm) : nullptr;
    const std::int64_t frames =
        plan ? ClickTrack::planFrames(*plan, bars) : Mixer::framesToBeat(std::int64_t(bars) * rhythm.beats, bpm);
    // The length is checked before anything is rendered, so a too-long request costs no rendering
    // time.
    const double seconds = double(frames) / Mixer::kRate;
    if (seconds > kLongestTrackSeconds) {
        Platform::message(this, QStringLiteral("%1 bars at %2 beats a minute last %3; a click track may last %4 at most. "
                                               "Choose fewer bars.")
                                    .arg(bars)
                                    .arg(bpm)
                                    .arg(minutesText(seconds), minutesText(kLongestTrackSeconds)));
        return;
    }
    QString error;
    // Any failure to load the sounds is shown with the error text trackSounds fills in, and the
    // export stops.
    const std::optional<ClickTrack::Sounds> sounds = m_sounds.trackSounds(&error);
    if (!sounds) {
        Platform::message(this, error);
        return;
    }
    // A long track takes a moment to render and write.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window's volume scales the whole track: 80 % gives a gain of 0.8.
    const float gain = float(m_choice.volume()) / 100.0f;
    const std::vector<float> samples = plan ? ClickTrack::render(*plan, bars, *sounds, gain, ClickSounds::counts())
                                            : ClickTrack::render(rhythm, bpm, bars, *sounds, gain);
    const bool written = trackWriter() ? trackWriter()(path, samples, &error)
                                       : SoundModule::writeClickTrack(path, samples, &error);
    // The cursor is restored before any message box, so a failure does not leave the wait cursor
    // showing.
    QApplication::restoreOverrideCursor();
    if (!written) {
        // A failed write hides the status of any earlier export so that it is not read as the
        // result of this one.
        exportStatus->clear();
        exportStatus->hide();
        Platform::message(this, QStringLiteral("The click track could not be written to \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    if (plan) {
        const std::int64_t held = plan->barCount();
        // A plan with a non-negative bar count caps the bars reported: a plan of 5 bars asked for
        // 8 reports "Wrote 5 bars"; a negative count reports the number asked for.
        const std::int64_t written = held >= 0 ? std::min<std::int64_t>(bars, held) : bars;
        exportStatus->setText(QStringLiteral("Wrote %1 %2 of the practice set-up (%3) to %4.")
                                  .arg(written)
                                  .arg(written == 1 ? QStringLiteral("bar") : QStringLiteral("bars"))
                                  .arg(minutesText(seconds), QDir::toNativeSeparators(path)));
    } else {
        exportStatus->setText(QStringLiteral("Wrote %1 %2 at %3 beats a minute (%4) to %5.")
                                  .arg(bars)
                                  .arg(bars == 1 ? QStringLiteral("bar") : QStringLiteral("bars"))
                                  .arg(bpm)
                                  .arg(minutesText(seconds), QDir::toNativeSeparators(path)));
    }
    exportStatus->show();
}
