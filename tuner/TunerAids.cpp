// The Tuner window's aids beside the needle: the strobe, the drone and the in-tune tone.
#include "tuner/TunerWindow.h"

#include "logic/instruments/InstrumentModel.h"
#include "logic/notes/NoteTable.h"
#include "logic/tuner/TunerTexts.h"
#include "logic/tuner/TunerTuning.h"
#include "logic/tuner/TunerTones.h"
#include "platform/Controls.h"
#include "tuner/CentsMeter.h"
#include "tuner/StrobeView.h"
#include "tuner/TunerDrone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {
// A function-local static, so setCueClock can set the clock for every window before any is made.
// While it is empty, cueNow counts from the window's own m_cueClock.
std::function<double()>& cueClock()
{
    static std::function<double()> clock;
    return clock;
}

// The notes the drone offers: B0 to C8, the tuner's range.
constexpr int kLowestDroneNote = 11;  // B0
constexpr int kHighestDroneNote = 96; // C8
// A negative value cannot clash with a note number in the range above, so droneTarget and showAids
// tell the first item by its data.
constexpr int kNearest = -1;          // the note box's first item

const QString kControl = QStringLiteral("color: white;");
} // namespace

void TunerWindow::setCueClock(std::function<double()> clock) { cueClock() = std::move(clock); }

double TunerWindow::cueNow() const { return cueClock() ? cueClock()() : m_cueClock.nsecsElapsed() / 1e9; }

void TunerWindow::makeAids(QWidget* w)
{
    // Started here, so cueNow counts from the making of the aids.
    m_cueClock.start();
    Strobe = new StrobeView(w);
    // The strobe takes the meter's rectangle, so the Meter must exist before this call. The Strobe
    // switch then shows exactly one of the two.
    Strobe->setGeometry(Meter->geometry());
    Strobe->hide();

    StrobeSwitch = placeControl<QCheckBox>(w, w, "StrobeSwitch", {20, 366, 110, 26});
    StrobeSwitch->setText(QStringLiteral("&Strobe"));
    StrobeSwitch->setToolTip(QStringLiteral("Show a strobe in place of the needle: its stripes drift right when "
                                            "sharp, left when flat, and stand still in tune."));
    InTuneTone = placeControl<QCheckBox>(w, w, "InTuneTone", {136, 366, 150, 26});
    InTuneTone->setText(QStringLiteral("In-tune &tone"));
    InTuneTone->setToolTip(QStringLiteral("A soft chime once the note has stayed within one cent for half a "
                                          "second (not while the drone sounds)."));
    QLabel* volumeLabel = placeControl<QLabel>(w, w, "DroneVolumeLabel", {290, 366, 110, 26});
    volumeLabel->setText(QStringLiteral("Drone &volume"));
    volumeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DroneVolume = placeControl<QSlider>(w, w, "DroneVolume", {406, 366, 134, 26});
    DroneVolume->setOrientation(Qt::Horizontal);
    DroneVolume->setRange(0, 100);
    DroneVolume->setPageStep(10);
    DroneVolume->setValue(50);
    DroneVolume->setFocusPolicy(Qt::StrongFocus);
    DroneVolume->setAccessibleName(QStringLiteral("Drone volume"));
    volumeLabel->setBuddy(DroneVolume);

    DroneButton = placeControl<QPushButton>(w, w, "DroneButton", {20, 400, 90, 28});
    DroneButton->setText(QStringLiteral("&Drone"));
    DroneButton->setCheckable(true);
    DroneButton->setToolTip(QStringLiteral("Sound the chosen note until pressed again"));
    QLabel* noteLabel = placeControl<QLabel>(w, w, "DroneNoteLabel", {116, 400, 48, 28});
    noteLabel->setText(QStringLiteral("&Note"));
    noteLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DroneNote = placeControl<QComboBox>(w, w, "DroneNote", {168, 400, 170, 28}, false);
    DroneNote->setAccessibleName(QStringLiteral("Drone note"));
    noteLabel->setBuddy(DroneNote);
    QLabel* waveLabel = placeControl<QLabel>(w, w, "DroneWaveLabel", {344, 400, 54, 28});
    waveLabel->setText(QStringLiteral("&Wave"));
    waveLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DroneWave = placeControl<QComboBox>(w, w, "DroneWave", {402, 400, 138, 28}, false);
    DroneWave->addItems({QStringLiteral("Sine"), QStringLiteral("Square"), QStringLiteral("Triangle"),
                         QStringLiteral("Sawtooth")});
    DroneWave->setAccessibleName(QStringLiteral("Drone waveform"));
    waveLabel->setBuddy(DroneWave);
    // The check boxes take the window's white text from its palette; a style sheet's colour would paint
    // their tick white on the white box as well.
    for (QLabel* l : {volumeLabel, noteLabel, waveLabel})
        l->setStyleSheet(kControl);

    // Both are children of the window and go with it.
    m_drone = new TunerDrone(this);
    m_chimeTimer = new QTimer(this);
    m_chimeTimer->setSingleShot(true);

    connect(StrobeSwitch, &QCheckBox::toggled, this, [this](bool on) {
        Strobe->setVisible(on);
        Meter->setVisible(!on);
    });
    // Turning the tone off forgets any arrival in progress and drops a pending chime. Turning it
    // back on starts the count afresh.
    connect(InTuneTone, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            m_arrival.clear();
            m_chimeTimer->stop();
        }
    });
    // The timer fires when an arrival falls due. confirm checks again at that time, since the note
    // may have left tune meanwhile.
    connect(m_chimeTimer, &QTimer::timeout, this, [this] {
        if (InTuneTone->isChecked() && m_arrival.confirm(cueNow()))
            m_drone->chime();
    });
    // Pressing the button sounds the current choices; releasing it stops the drone.
    connect(DroneButton, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            sendDrone();
        else
            m_drone->stop();
    });
    // Signals are blocked so unchecking the button does not run its toggled handler and call stop
    // on a drone already stopped.
    connect(m_drone, &TunerDrone::stoppedByOther, this, [this] {
        const QSignalBlocker block(DroneButton);
        DroneButton->setChecked(false);
    });
    // sendDrone returns at once unless the Drone button is down, so changing the note or wave
    // while silent sounds nothing.
    connect(DroneNote, &QComboBox::currentIndexChanged, this, [this] { sendDrone(); });
    connect(DroneWave, &QComboBox::currentIndexChanged, this, [this] { sendDrone(); });
    // A new volume while the slider is dragged waits for its release: each sounds as a new loop.
    connect(DroneVolume, &QSlider::valueChanged, this, [this] {
        // isSliderDown holds during a drag, so only clicks, keys and wheel steps send at once.
        if (!DroneVolume->isSliderDown())
            sendDrone();
    });
    // A drag sends once, at its final value.
    connect(DroneVolume, &QSlider::sliderReleased, this, [this] { sendDrone(); });
}

void TunerWindow::fillDroneNotes()
{
    // The Instrument box's first item is "All notes", so the current index minus 1 is the
    // instrument's row in the model.
    const bool instrument = !InstrumentModel::instance().notes(Instrument->currentIndex() - 1).isEmpty();
    const QString nearest = instrument ? QStringLiteral("Nearest string") : QStringLiteral("Nearest note");
    // The list is built once, with signals blocked so that adding items does not send the drone.
    // Later calls only rename the first item, which keeps the chosen note.
    if (DroneNote->count() == 0) {
        const QSignalBlocker block(DroneNote);
        DroneNote->addItem(nearest, kNearest);
        for (int n = kLowestDroneNote; n <= kHighestDroneNote; ++n)
            DroneNote->addItem(NoteTable::noteName(n), n);
    } else {
        DroneNote->setItemText(0, nearest);
    }
}

double TunerWindow::noteTarget(int semitone) const
{
    // The note's target under the chosen tuning; a note that a keyboard mapping leaves out sounds equal.
    const double target = tuning().targetFrequency(semitone);
    // When targetFrequency gives 0 or less, the note falls back to equal temperament at the
    // reference pitch.
    return target > 0 ? target : TunerNotes::noteFrequency(semitone, reference());
}

// Gives the target of the last reading: in instrument mode the nearest string's frequency scaled
// to the reference, otherwise the nearest note's target, and 0 when the last frequency names no
// note.
double TunerWindow::readingTarget() const
{
    const TunerTarget note = tuning().nearest(m_lastFrequency);
    if (!note.isValid())
        return 0;
    const QList<InstrumentModel::Note> strings = InstrumentModel::instance().notes(Instrument->currentIndex() - 1);
    // m_nearestString comes from the last showReading call. The bounds check guards against an
    // instrument list that has changed since then.
    if (m_nearestString >= 0 && m_nearestString < strings.size())
        return strings[m_nearestString].frequency * reference() / 440.0;
    return note.frequency;
}

double TunerWindow::droneTarget() const
{
    const int chosen = DroneNote->currentData().toInt();
    if (chosen != kNearest)
        return noteTarget(chosen);
    // The if-initializer keeps target scoped to this one check.
    if (const double target = readingTarget(); target > 0)
        return target;
    // Nothing heard yet: the instrument's first string, or A4.
    for (const InstrumentModel::Note& string : InstrumentModel::instance().notes(Instrument->currentIndex() - 1))
        if (string.frequency > 0)
            return string.frequency * reference() / 440.0;
    return noteTarget(NoteTable::kA4Row);
}

void TunerWindow::sendDrone()
{
    // Does nothing unless the button exists and is down. Every path that sends the drone,
    // including a changed choice or reading, passes through here.
    if (!DroneButton || !DroneButton->isChecked())
        return;
    // The clamp keeps the cast within the four listed waves; an index of -1 from an empty box
    // becomes 0.
    const auto waveform = static_cast<Waveform>(std::clamp(DroneWave->currentIndex(), 0, 3));
    // play has already stopped the drone when it fails. Blocking signals lets the button pop up
    // without calling stop a second time.
    if (!m_drone->play(droneTarget(), waveform, TunerTones::volumeGain(DroneVolume->value()))) {
        const QSignalBlocker block(DroneButton);
        DroneButton->setChecked(false);
    }
}

void TunerWindow::showAids(const QString& name, double cents, bool stale, bool hasReading)
{
    if (!Strobe)
        return; // still being made
    if (hasReading)
        Strobe->setReading(cents, stale, TunerTexts::meterReading(name, cents, std::abs(cents) <= CentsMeter::kInTuneCents, stale));
    else
        Strobe->clearReading(TunerTexts::meterWithoutReading());
    // A chosen note follows the reference; the nearest string (or note) follows a current reading's
    // target, and stays where it is when the note fades.
    const bool nearest = DroneNote->currentData().toInt() == kNearest;
    // A chosen note is resent on every reading, so it follows changes to the reference; play
    // ignores a request for an unchanged tone. The nearest string or note moves only with a fresh
    // reading.
    if (m_drone->sounding() && (!nearest || (hasReading && !stale)))
        sendDrone();
    if (!InTuneTone->isChecked())
        return;
    const double now = cueNow();
    if (hasReading)
        m_arrival.reading(name, cents, !stale, now);
    else
        m_arrival.clear();
    // There are three outcomes: a confirmed arrival chimes now and drops the pending timer; an
    // arrival not yet due arms the timer once, in whole milliseconds rounded up; with nothing
    // pending the timer stops.
    if (m_arrival.confirm(now)) {
        m_chimeTimer->stop();
        m_drone->chime();
    } else if (const std::optional<double> due = m_arrival.dueAt()) {
        if (!m_chimeTimer->isActive())
            m_chimeTimer->start(std::max(0, int(std::ceil((*due - now) * 1000 - 1e-6))));
    } else {
        m_chimeTimer->stop();
    }
}
