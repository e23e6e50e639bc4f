/*
 * Builds the Practice window over a PracticeMap: controls for the count-in, the speed trainer, the
 * muted bars and the tempo map, plus a status line and a hint. Edits flow one way. Any change to a
 * setup control runs editSetup, which reads every control into a copy of the choice's setup and
 * hands it back with setSetup. The controls are written from the setup by showChoice, which runs
 * on the choice's changed signal and at the end of editSetup. m_showing and signal blockers keep
 * that writing from feeding back into editSetup. Map changes come through mapChanged into showMap.
 * While the metronome plays, showBeat turns each heard beat into the status line through beatText,
 * and showStopped resets it.
 */
#include "practice/PracticeWindow.h"

#include "logic/metronome/PracticeMap.h"
#include "logic/metronome/TempoTable.h"
#include "platform/Controls.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Makes a spin box with a range and a suffix. For the boxes that count bars, showBars replaces the
// suffix once the value is known.
QSpinBox* spinBox(const char* name, int lowest, int highest, const QString& suffix)
{
    auto* box = named(new QSpinBox, name);
    box->setRange(lowest, highest);
    box->setSuffix(suffix);
    // A number typed applies when it is complete (Return, Tab, the arrows), not digit by digit.
    box->setKeyboardTracking(false);
    return box;
}

// A box of bars says "1 bar", "2 bars".
void showBars(QSpinBox* box)
{
    // Singular only for exactly 1: 1 gives " bar", while 0 and 2 give " bars". At a box's minimum
    // any special value text, such as "None" on the count-in, is shown instead of the number and
    // suffix.
    box->setSuffix(box->value() == 1 ? QStringLiteral(" bar") : QStringLiteral(" bars"));
}

// A tempo as a musician reads it: whole, or with one decimal in a gradual change.
QString tempoText(double bpm)
{
    // Rounds to tenths first, then drops the decimal when the tenths are whole. 120.04 rounds to
    // 120.0 and shows "120", 119.96 also shows "120", and 120.26 rounds to 120.3 and shows
    // "120.3".
    const double tenths = std::round(bpm * 10) / 10;
    return tenths == std::round(tenths) ? QString::number(std::lround(tenths)) : QString::number(tenths, 'f', 1);
}

QString sectionName(const TempoMapSection& section, int index)
{
    // The index is zero-based, so the first section without a label reads "Section 1".
    return section.label.isEmpty() ? QStringLiteral("Section %1").arg(index + 1) : section.label;
}

QString sectionText(const TempoMapSection& section, int index)
{
    // A section whose tempo changes shows both ends joined by an en dash, as in "90–120".
    // Otherwise it shows a single tempo.
    const QString tempo = section.endTempo != section.tempo
                              ? QStringLiteral("%1\u2013%2").arg(tempoText(section.tempo), tempoText(section.endTempo))
                              : tempoText(section.tempo);
    // Gives, for example, "Verse · 8 bars · 4/4 · 120 bpm", or "Section 2 · 1 bar · 3/4 · 90–120
    // bpm" for an unlabelled gradual section.
    return QStringLiteral("%1 \u00b7 %2 %3 \u00b7 %4/%5 \u00b7 %6 bpm")
        .arg(sectionName(section, index))
        .arg(section.bars)
        .arg(section.bars == 1 ? QStringLiteral("bar") : QStringLiteral("bars"))
        .arg(section.beats)
        .arg(section.denominator)
        .arg(tempo);
}
} // namespace

// Stacks four parts top to bottom: count-in, speed trainer, muted bars and tempo map, then the
// status line and the hint. It wires every control and fills everything from the current choice,
// map and stopped state.
PracticeWindow::PracticeWindow(PracticeMap& practice)
    : AppWindow(QStringLiteral("Practice"), 10, 10, false), m_practice(practice)
{
    setObjectName(QStringLiteral("PracticeWindow"));
    setTitleBarButtons(true);
    QWidget* w = client();
    // The window's size follows its layout (and so the font).
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* page = new QVBoxLayout(w);

    // ---- Count-in
    auto* count = named(new QGroupBox(QStringLiteral("Count-in")), "countInGroup");
    auto* countRow = new QHBoxLayout(count);
    // The range starts at 0, where the box shows "None" in place of a number of bars.
    countInBars = spinBox("countInBars", 0, CountIn::kMostBars, QStringLiteral(" bars"));
    countInBars->setSpecialValueText(QStringLiteral("None"));
    countInBars->setToolTip(QStringLiteral("Bars counted in before the metronome's own"));
    countInVoice = named(new QComboBox, "countInVoice");
    // The item order is relied on elsewhere: showChoice and editSetup take index 0 as spoken
    // counts and 1 as the accent click, so reordering these breaks both.
    countInVoice->addItems({QStringLiteral("Spoken counts"), QStringLiteral("Accent click")});
    countRow->addWidget(labelFor(QStringLiteral("Count-&in:"), countInBars, "countInBarsLabel"));
    countRow->addWidget(countInBars);
    countRow->addSpacing(12);
    countRow->addWidget(labelFor(QStringLiteral("&Voice:"), countInVoice, "countInVoiceLabel"));
    countRow->addWidget(countInVoice);
    countRow->addStretch(1);
    page->addWidget(count);

    // ---- Speed trainer
    auto* trainer = named(new QGroupBox(QStringLiteral("Speed Trainer")), "trainerGroup");
    auto* trainerGrid = new QGridLayout(trainer);
    trainerOn = named(new QCheckBox(QStringLiteral("Speed &trainer: step the tempo as it plays")), "trainerOn");
    trainerOn->setToolTip(QStringLiteral("From one tempo to another in steps on bar lines (not with a tempo map)"));
    // From and To share the tempo table's limits, and nothing in this window keeps one below the
    // other.
    trainerFrom = spinBox("trainerFrom", TempoTable::kSlowest, TempoTable::kFastest, QStringLiteral(" bpm"));
    trainerTo = spinBox("trainerTo", TempoTable::kSlowest, TempoTable::kFastest, QStringLiteral(" bpm"));
    trainerStep = spinBox("trainerStep", SpeedTrainer::kFewestStep, SpeedTrainer::kMostStep, QStringLiteral(" bpm"));
    trainerEvery = spinBox("trainerEvery", SpeedTrainer::kFewestBars, SpeedTrainer::kMostBars, QStringLiteral(" bars"));
    trainerGrid->addWidget(trainerOn, 0, 0, 1, 4);
    trainerGrid->addWidget(labelFor(QStringLiteral("&From:"), trainerFrom, "trainerFromLabel"), 1, 0);
    trainerGrid->addWidget(trainerFrom, 1, 1);
    trainerGrid->addWidget(labelFor(QStringLiteral("T&o:"), trainerTo, "trainerToLabel"), 1, 2);
    trainerGrid->addWidget(trainerTo, 1, 3);
    trainerGrid->addWidget(labelFor(QStringLiteral("&Step:"), trainerStep, "trainerStepLabel"), 2, 0);
    trainerGrid->addWidget(trainerStep, 2, 1);
    trainerGrid->addWidget(labelFor(QStringLiteral("&Every:"), trainerEvery, "trainerEveryLabel"), 2, 2);
    trainerGrid->addWidget(trainerEvery, 2, 3);
    trainerGrid->setColumnStretch(4, 1);
    trainerFrom->setAccessibleName(QStringLiteral("Trainer from"));
    trainerTo->setAccessibleName(QStringLiteral("Trainer to"));
    trainerStep->setAccessibleName(QStringLiteral("Trainer step"));
    trainerEvery->setAccessibleName(QStringLiteral("Trainer step every"));
    page->addWidget(trainer);

    // ---- Muted bars
    auto* gaps = named(new QGroupBox(QStringLiteral("Muted Bars")), "gapsGroup");
    auto* gapsGrid = new QGridLayout(gaps);
    // Both play and mute allow 0 bars.
    gapsPlay = spinBox("gapsPlay", 0, MutedBars::kMostBars, QStringLiteral(" bars"));
    gapsMute = spinBox("gapsMute", 0, MutedBars::kMostBars, QStringLiteral(" bars"));
    // 0 % shows as "Never" through the special value text.
    gapsRandom = spinBox("gapsRandom", 0, 100, QStringLiteral(" %"));
    gapsRandom->setSpecialValueText(QStringLiteral("Never"));
    gapsRandom->setToolTip(QStringLiteral("The chance that a bar is muted"));
    flashMuted = named(new QCheckBox(QStringLiteral("Show muted &beats in the flash")), "flashMuted");
    gapsGrid->addWidget(labelFor(QStringLiteral("&Play:"), gapsPlay, "gapsPlayLabel"), 0, 0);
    gapsGrid->addWidget(gapsPlay, 0, 1);
    gapsGrid->addWidget(labelFor(QStringLiteral("then &mute:"), gapsMute, "gapsMuteLabel"), 0, 2);
    gapsGrid->addWidget(gapsMute, 0, 3);
    gapsGrid->addWidget(labelFor(QStringLiteral("Or mute at &random:"), gapsRandom, "gapsRandomLabel"), 1, 0, 1, 2);
    gapsGrid->addWidget(gapsRandom, 1, 2, 1, 2);
    gapsGrid->addWidget(flashMuted, 2, 0, 1, 4);
    gapsGrid->setColumnStretch(4, 1);
    gapsPlay->setAccessibleName(QStringLiteral("Bars played"));
    gapsMute->setAccessibleName(QStringLiteral("Bars muted"));
    gapsRandom->setAccessibleName(QStringLiteral("Mute bars at random"));
    page->addWidget(gaps);

    // ---- Tempo map
    auto* map = named(new QGroupBox(QStringLiteral("Tempo Map")), "mapGroup");
    auto* mapGrid = new QGridLayout(map);
    mapOpen = named(new QPushButton(QStringLiteral("Ope&n\u2026")), "mapOpen");
    mapOpen->setToolTip(QStringLiteral("Plays a song's tempo map: its sections' bars, meters and tempos"));
    mapName = named(new QLabel, "mapName");
    mapName->setWordWrap(true);
    mapName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mapName->setMinimumWidth(1);
    mapSections = named(new QListWidget, "mapSections");
    // The list is kept at least five text lines tall, so it grows with the font.
    mapSections->setMinimumHeight(mapSections->fontMetrics().height() * 5);
    mapStartHere = named(new QPushButton(QStringLiteral("Start &Here")), "mapStartHere");
    mapStartHere->setToolTip(QStringLiteral("Plays from the chosen section: at once while the metronome plays"));
    mapClear = named(new QPushButton(QStringLiteral("C&lear")), "mapClear");
    mapClear->setToolTip(QStringLiteral("Plays no tempo map: the metronome's own tempo and bar"));
    mapGrid->addWidget(mapOpen, 0, 0);
    mapGrid->addWidget(mapName, 0, 1, 1, 2);
    mapGrid->addWidget(labelFor(QStringLiteral("Se&ctions:"), mapSections, "mapSectionsLabel"), 1, 0, Qt::AlignTop);
    mapGrid->addWidget(mapSections, 1, 1, 2, 1);
    auto* mapButtons = new QVBoxLayout;
    mapButtons->addWidget(mapStartHere);
    mapButtons->addWidget(mapClear);
    mapButtons->addStretch(1);
    mapGrid->addLayout(mapButtons, 1, 2, 2, 1);
    mapGrid->setColumnStretch(1, 1);
    // Stretch factor 1 gives any extra height of the window to the tempo map group and its section
    // list.
    page->addWidget(map, 1);

    // ---- While it plays
    playStatus = named(new QLabel, "playStatus");
    playStatus->setMinimumWidth(1);
    playStatus->setAccessibleName(QStringLiteral("Playing"));
    page->addWidget(playStatus);
    // What plays is fixed at the Start (a change in the middle of a trainer's run would restart it).
    practiceHint = named(new QLabel, "practiceHint");
    practiceHint->setWordWrap(true);
    practiceHint->setMinimumWidth(1);
    page->addWidget(practiceHint);
    // The hint starts with the text for Link off, until the owner calls showLinkOn(true).
    showLinkOn(false);

    // Keeps each bar box's suffix singular or plural as its value changes.
    for (QSpinBox* box : {countInBars, trainerEvery, gapsPlay, gapsMute})
        connect(box, &QSpinBox::valueChanged, box, [box] { showBars(box); });
    // Every setup control, whatever it edits, ends in the same editSetup, which rereads all of
    // them.
    for (QSpinBox* box : {countInBars, trainerFrom, trainerTo, trainerStep, trainerEvery, gapsPlay, gapsMute, gapsRandom})
        connect(box, &QSpinBox::valueChanged, this, &PracticeWindow::editSetup);
    connect(countInVoice, &QComboBox::currentIndexChanged, this, &PracticeWindow::editSetup);
    for (QCheckBox* box : {trainerOn, flashMuted})
        connect(box, &QCheckBox::toggled, this, &PracticeWindow::editSetup);
    connect(mapOpen, &QPushButton::clicked, this, &PracticeWindow::openMap);
    // Clear and Start Here only call PracticeMap. The window is redrawn by showMap and showChoice
    // when the map or the choice signals.
    connect(mapClear, &QPushButton::clicked, this, [this] { m_practice.clear(); });
    // currentRow is -1 when no section is chosen. The button is kept disabled then by the
    // currentRowChanged handler and by showMap.
    connect(mapStartHere, &QPushButton::clicked, this, [this] { m_practice.startHere(mapSections->currentRow()); });
    connect(mapSections, &QListWidget::itemActivated, this, [this] { m_practice.startHere(mapSections->currentRow()); });
    connect(mapSections, &QListWidget::currentRowChanged, this,
            [this](int row) { mapStartHere->setEnabled(m_practice.map() && row >= 0); });
    connect(&m_practice.choice(), &PracticeChoice::changed, this, &PracticeWindow::showChoice);
    connect(&m_practice, &PracticeMap::mapChanged, this, &PracticeWindow::showMap);
    // Fills the setup controls, then the section list, then the status line.
    showChoice();
    showMap();
    showStopped();
}

// The first sentence is always shown; the Link sentence is added only when on is true.
void PracticeWindow::showLinkOn(bool on)
{
    QString text = QStringLiteral("Changes play from the next Start; Start Here jumps at once.");
    if (on)
        text += QStringLiteral(" With Link on, the session keeps the bars: the count-in fills the wait for its bar and "
                               "the speed trainer steps its tempo; muted bars and the tempo map are not played.");
    practiceHint->setText(text);
}

// Writes the choice's setup into the controls, then refreshes the controls that depend on other
// values.
void PracticeWindow::showChoice()
{
    const PracticeSetup& s = m_practice.choice().setup();
    {
        m_showing = true;
        // The blockers stop valueChanged, toggled and currentIndexChanged from reaching editSetup
        // while the values are written. They also block the showBars connections, which is why the
        // suffixes are set again below.
        const QSignalBlocker b1(countInBars), b2(countInVoice), b3(trainerOn), b4(trainerFrom), b5(trainerTo),
            b6(trainerStep), b7(trainerEvery), b8(gapsPlay), b9(gapsMute), b10(gapsRandom), b11(flashMuted);
        countInBars->setValue(s.countIn.bars);
        countInVoice->setCurrentIndex(s.countIn.spoken ? 0 : 1);
        trainerOn->setChecked(s.trainer.on);
        trainerFrom->setValue(s.trainer.from);
        trainerTo->setValue(s.trainer.to);
        trainerStep->setValue(s.trainer.step);
        trainerEvery->setValue(s.trainer.everyBars);
        gapsPlay->setValue(s.gaps.play);
        gapsMute->setValue(s.gaps.mute);
        gapsRandom->setValue(s.gaps.randomPercent);
        flashMuted->setChecked(s.gaps.flashMuted);
        m_showing = false;
    }
    for (QSpinBox* box : {countInBars, trainerEvery, gapsPlay, gapsMute})
        showBars(box);
    // The voice matters only when there is a count-in, so it is disabled at 0 bars.
    countInVoice->setEnabled(s.countIn.bars > 0);
    // The trainer's four numbers are editable only while the trainer is on.
    for (QSpinBox* box : {trainerFrom, trainerTo, trainerStep, trainerEvery})
        box->setEnabled(s.trainer.on);
    // Enabled as the gaps part of the setup reports active().
    flashMuted->setEnabled(s.gaps.active());
    // The section to start from may have changed with the choice.
    if (m_practice.map() && mapSections->currentRow() != m_practice.fromSection()) {
        // Blocked so the row change raises no currentRowChanged while it follows the practice.
        const QSignalBlocker block(mapSections);
        mapSections->setCurrentRow(m_practice.fromSection());
    }
}

// Has no effect while showChoice is writing the controls, which is what m_showing marks.
void PracticeWindow::editSetup()
{
    if (m_showing)
        return;
    // Starts from a copy of the current setup, so any field not read from a control below keeps
    // its value.
    PracticeSetup s = m_practice.choice().setup();
    s.countIn.bars = countInBars->value();
    s.countIn.spoken = countInVoice->currentIndex() == 0;
    s.trainer.on = trainerOn->isChecked();
    s.trainer.from = trainerFrom->value();
    s.trainer.to = trainerTo->value();
    s.trainer.step = trainerStep->value();
    s.trainer.everyBars = trainerEvery->value();
    s.gaps.play = gapsPlay->value();
    s.gaps.mute = gapsMute->value();
    s.gaps.randomPercent = gapsRandom->value();
    s.gaps.flashMuted = flashMuted->isChecked();
    m_practice.choice().setSetup(s);
    // The enabled state of the voice, trainer fields and flash check box depends on the new
    // values.
    showChoice(); // the controls that depend on others
}

// Shows the map's file name and sections, and sets what the map buttons can do.
void PracticeWindow::showMap()
{
    const std::shared_ptr<const TempoMap> map = m_practice.map();
    const QString path = m_practice.choice().settings().mapPath;
    const QString file = QFileInfo(path).fileName();
    // Three cases: a loaded map shows its file name; a path without a map shows the load error; no
    // path says no map is in use.
    if (map)
        mapName->setText(file);
    else if (!path.isEmpty())
        mapName->setText(QStringLiteral("%1 cannot be read: %2").arg(file, m_practice.loadError()));
    else
        mapName->setText(QStringLiteral("No tempo map: the metronome's own tempo and bar."));
    // The full path, with the platform's separators, is in the tooltip.
    mapName->setToolTip(QDir::toNativeSeparators(path));
    {
        // The list is cleared and refilled with its signals blocked. Its rows match the map's
        // section indices, and the current row is the section to start from.
        const QSignalBlocker block(mapSections);
        mapSections->clear();
        if (map) {
            const std::vector<TempoMapSection>& sections = map->sections();
            for (std::size_t i = 0; i < sections.size(); ++i)
                mapSections->addItem(sectionText(sections[i], int(i)));
            mapSections->setCurrentRow(m_practice.fromSection());
        }
    }
    mapSections->setEnabled(bool(map));
    mapStartHere->setEnabled(map && mapSections->currentRow() >= 0);
    // Clear stays enabled whenever a path is set, even one that failed to load, so that path can
    // be cleared.
    mapClear->setEnabled(!path.isEmpty());
}

void PracticeWindow::openMap()
{
    // An empty path means the dialog was cancelled, and nothing is opened.
    const QString path = Platform::openFileName(this, QStringLiteral("Open Tempo Map"),
                                                QStringLiteral("Tempo maps (*.txt *.map);;All files (*)"));
    if (!path.isEmpty())
        openMapFile(path);
}

bool PracticeWindow::openMapFile(const QString& path)
{
    TempoMap::Error error;
    // On success the window is redrawn through mapChanged, not here.
    if (m_practice.open(path, &error))
        return true;
    // Asks map() after the failed open to tell the user whether an earlier map is still in use.
    const QString outcome = m_practice.map() ? QStringLiteral("The tempo map in use stays.")
                                             : QStringLiteral("No tempo map is in use.");
    Platform::message(this, QStringLiteral("The tempo map \"%1\" cannot be read.\n\n%2\n\n%3")
                                .arg(QDir::toNativeSeparators(path), error.text(), outcome));
    return false;
}

// Chooses one of four forms: count-in, tempo-map section, speed trainer or plain bar. Bars and
// beats are zero-based in the beat and shown from 1. A count-in beat with bar 0 and beat 2 gives
// "Count-in · bar 1 · beat 3 · 120 bpm".
QString PracticeWindow::beatText(const HeardBeats::Beat& beat) const
{
    const PracticeSetup& s = m_practice.choice().setup();
    const QString tempo = QStringLiteral("%1 bpm").arg(tempoText(beat.tempo));
    if (beat.countIn)
        return QStringLiteral("Count-in \u00b7 bar %1 \u00b7 beat %2 \u00b7 %3").arg(beat.bar + 1).arg(beat.beat + 1).arg(tempo);
    QString text;
    if (beat.section >= 0) {
        const std::shared_ptr<const TempoMap> map = m_practice.map();
        // The section by its label, or its number when it has none.
        QString name = QString::number(beat.section + 1);
        // The bounds check keeps a section index from a map that has since changed from reading
        // past the current map's sections.
        if (map && beat.section < int(map->sections().size()) && !map->sections()[std::size_t(beat.section)].label.isEmpty())
            name = map->sections()[std::size_t(beat.section)].label;
        text = QStringLiteral("Section %1 \u00b7 bar %2 \u00b7 beat %3 \u00b7 %4")
                   .arg(name)
                   .arg(beat.barInSection + 1)
                   .arg(beat.beat + 1)
                   .arg(tempo);
    } else if (s.trainer.on) {
        // The trainer's bars count from the end of the count-in, as the player counts them.
        const std::int64_t bar = std::max<std::int64_t>(beat.bar - s.countIn.bars, 0);
        text = QStringLiteral("Now %1").arg(tempo);
        if (const std::optional<std::int64_t> next = s.trainer.nextStepBar(bar))
            text += QStringLiteral(" \u00b7 %1 bpm from bar %2").arg(s.trainer.tempoOfBar(*next)).arg(*next + 1);
        else
            text += QStringLiteral(" \u00b7 holding");
    } else {
        // Counts bars from the end of the count-in too: with a 2-bar count-in, beat.bar 5 shows as
        // "bar 4".
        text = QStringLiteral("Now %1 \u00b7 bar %2").arg(tempo).arg(std::max<std::int64_t>(beat.bar - s.countIn.bars, 0) + 1);
    }
    if (beat.muted)
        text += QStringLiteral(" \u00b7 muted");
    return text;
}

void PracticeWindow::showBeat(const HeardBeats::Beat& beat) { playStatus->setText(beatText(beat)); }

void PracticeWindow::showStopped() { playStatus->setText(QStringLiteral("Not playing.")); }
