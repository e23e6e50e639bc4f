/*
 * Builds the Tuner window and turns each engine reading into what the window shows. The
 * constructor lays out the reference and instrument boxes, the note, frequency and cents labels,
 * the CentsMeter, the string labels and the aids, then connects the engine's needleChanged to
 * showReading. Changes to the tuning choices, the instrument or the instrument list redraw through
 * showReading from m_lastFrequency and m_lastStale. showReading picks the nearest note, or in
 * instrument mode the nearest string, then updates the labels and meter and hands the result to
 * showAids.
 */
#include "tuner/TunerWindow.h"

#include "logic/instruments/InstrumentModel.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "logic/text/TextNumbers.h"
#include "sound/SoundModule.h"
#include "tuner/CentsMeter.h"
#include "tuner/TuningChoices.h"
#include "logic/tuner/TunerEngine.h"
#include "logic/tuner/TunerTexts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {
// A function-local static, so a factory set before the window is made is used for its input. While
// it is empty, the window uses SoundModule::newInput.
std::function<std::unique_ptr<AudioSource>()>& sourceFactory()
{
    static std::function<std::unique_ptr<AudioSource>()> factory;
    return factory;
}

QLabel* label(QWidget* w, const char* name, QRect place, int pointSize, Qt::Alignment align = Qt::AlignCenter)
{
    auto* l = placeControl<QLabel>(w, w, name, place);
    QFont font = l->font();
    font.setPointSize(pointSize);
    l->setFont(font);
    l->setAlignment(align);
    return l;
}

const QString kWhite = QStringLiteral("color: white;");
const QString kDim = QStringLiteral("color: rgb(120, 120, 120);");
const QString kInTune = QStringLiteral("color: rgb(80, 255, 120);");
const QString kString = QStringLiteral("color: white; border: 2px solid rgb(90,90,90);");
const QString kNearestString = QStringLiteral("color: black; background: rgb(80,255,120);");
const QString kNearestStringStale = QStringLiteral("color: black; background: rgb(120,120,120);");

// Qt polishes a widget again on every setStyleSheet, the same sheet or not; readings come up to 40 times
// a second, and most leave every colour as it was.
void restyle(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}
} // namespace

void TunerWindow::setSourceFactory(std::function<std::unique_ptr<AudioSource>()> factory)
{
    sourceFactory() = std::move(factory);
}

// The engine is made in the initializer list, so the input source is chosen once, for the window's
// lifetime.
TunerWindow::TunerWindow()
    : AppWindow(QStringLiteral("Tuner"), 560, 512, false),
      m_engine(std::make_unique<TunerEngine>(sourceFactory() ? sourceFactory()() : SoundModule::newInput()))
{
    setObjectName(QStringLiteral("TunerWindow"));
    setTitleBarButtons(true);
    QWidget* w = client();
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    palette.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(palette);

    QLabel* referenceLabel = label(w, "ReferenceLabel", {20, 14, 50, 24}, 11, Qt::AlignRight | Qt::AlignVCenter);
    referenceLabel->setText(QStringLiteral("A4 ="));
    // The reference box, and the row of Transpose, Temperament and Key below the input's status.
    m_choices = new TuningChoices(w, {76, 14, 90, 24}, 438);
    Reference = m_choices->reference;
    referenceLabel->setBuddy(Reference);
    QLabel* instrumentLabel = label(w, "InstrumentLabel", {176, 14, 114, 24}, 11, Qt::AlignRight | Qt::AlignVCenter);
    instrumentLabel->setText(QStringLiteral("Instrument"));
    Instrument = placeControl<ElidedComboBox>(w, w, "Instrument", {296, 14, 244, 24}, false);
    Instrument->setAccessibleName(QStringLiteral("Instrument"));
    instrumentLabel->setBuddy(Instrument);
    // The keyboard goes along the top row, then along the row of tuning choices at the bottom.
    setTabOrder(Reference, Instrument);
    setTabOrder(Instrument, m_choices->transpose);
    setTabOrder(m_choices->transpose, m_choices->temperament);
    setTabOrder(m_choices->temperament, m_choices->key);

    NoteName = label(w, "NoteName", {0, 46, 560, 90}, 48);
    Frequency = label(w, "Frequency", {20, 136, 250, 34}, 20);
    Cents = label(w, "Cents", {290, 136, 250, 34}, 20);
    Meter = new CentsMeter(w);
    Meter->setGeometry(20, 176, 520, 130);
    // The labels are named String1, String2 and so on, set 88 px apart from x = 20 (the third at x
    // = 196). They stay hidden until showStrings shows one for each string.
    for (int i = 0; i < kMaxStrings; ++i) {
        const QByteArray name = "String" + QByteArray::number(i + 1);
        QLabel* s = label(w, name.constData(), {20 + i * 88, 318, 80, 40}, 16);
        s->hide();
        Strings.append(s);
    }
    InputStatus = label(w, "InputStatus", {20, 470, 520, 36}, 10, Qt::AlignLeft | Qt::AlignVCenter);
    InputStatus->setWordWrap(true);
    for (QLabel* l : {NoteName, Frequency, Cents, InputStatus})
        l->setStyleSheet(kWhite);

    // A new reference, transposition, temperament or key recomputes the display from the last
    // reading, without waiting for new sound.
    connect(m_choices, &TuningChoices::changed, this, [this] { showReading(m_lastFrequency, m_lastStale); });
    connect(Instrument, &QComboBox::currentIndexChanged, this, [this] { showStrings(); });
    const InstrumentModel* instruments = &InstrumentModel::instance();
    // Any change to the instrument model rebuilds the Instrument box, keeping the chosen row when
    // it still exists.
    connect(instruments, &InstrumentModel::rowsReplaced, this, &TunerWindow::fillInstruments);
    connect(instruments, &InstrumentModel::rowChanged, this, &TunerWindow::fillInstruments);
    connect(instruments, &InstrumentModel::rowRemoved, this, &TunerWindow::fillInstruments);
    connect(m_engine.get(), &TunerEngine::needleChanged, this,
            [this](double, double frequency, bool stale) { showReading(frequency, stale); });
    connect(m_engine.get(), &TunerEngine::inputStateChanged, this, &TunerWindow::showInputState);
    // makeAids must come after the Meter, whose geometry the strobe takes. It must also come
    // before fillInstruments, whose showStrings uses the drone's note box.
    makeAids(w);
    fillInstruments();
    // Draws the starting state before any reading arrives.
    showReading(0, false);
    showInputState(AudioSource::State::Starting, {});
}

TunerWindow::~TunerWindow()
{
    // No control's signal may reach the window as it is taken down: the window hides as its widget part
    // goes, and the reference box, losing the focus, reports its text (which would reach the window with
    // its members gone).
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TunerWindow::Event_Open() { m_engine->start(); }

void TunerWindow::Event_Close()
{
    m_engine->stop();
    // Unchecking the button runs its toggled handler, which stops the drone.
    DroneButton->setChecked(false); // the drone stops with the window
}

double TunerWindow::reference() const { return m_choices->tuning().reference; }

const TunerTuning& TunerWindow::tuning() const { return m_choices->tuning(); }

bool TunerWindow::applyReference()
{
    // interpretText makes the spin box commit the text being typed, so the reference takes effect
    // now.
    Reference->interpretText();
    return true;
}

void TunerWindow::fillInstruments()
{
    const InstrumentModel& model = InstrumentModel::instance();
    // The choice is remembered before clearing. Signals are blocked so clearing and refilling do
    // not redraw for each item; showStrings then redraws once. A choice now out of range falls
    // back to "All notes".
    const int chosen = Instrument->currentIndex();
    const QSignalBlocker block(Instrument);
    Instrument->clear();
    Instrument->addItem(QStringLiteral("All notes"));
    Instrument->addItems(TunerTexts::instrumentChoices(model));
    Instrument->setCurrentIndex(chosen > 0 && chosen < Instrument->count() ? chosen : 0);
    showStrings();
}

void TunerWindow::showStrings()
{
    fillDroneNotes();
    const QList<InstrumentModel::Note> notes = InstrumentModel::instance().notes(Instrument->currentIndex() - 1);
    for (int i = 0; i < kMaxStrings; ++i) {
        // Labels beyond the instrument's string count are hidden; strings beyond kMaxStrings get
        // no label.
        Strings[i]->setVisible(i < notes.size());
        if (i < notes.size())
            Strings[i]->setText(InstrumentRows::plainNoteName(notes[i].name));
    }
    showReading(m_lastFrequency, m_lastStale);
}

void TunerWindow::showReading(double frequency, bool stale)
{
    m_lastFrequency = frequency;
    m_lastStale = stale;
    // Reset on every reading, so only the instrument mode below sets a nearest string.
    m_nearestString = -1;
    const TunerTarget note = tuning().nearest(frequency);
    QString name = note.name;
    double cents = note.cents;
    // Instrument mode: measured against the nearest of its strings, tuned to the reference.
    const QList<InstrumentModel::Note> strings = InstrumentModel::instance().notes(Instrument->currentIndex() - 1);
    // Strings are compared only when the frequency names a note and the instrument has strings.
    if (note.semitone >= 0 && !strings.isEmpty()) {
        // Starting at 1e9 lets the first string with a positive frequency win; strings with none
        // are skipped.
        double best = 1e9;
        for (int i = 0; i < strings.size(); ++i) {
            if (!(strings[i].frequency > 0))
                continue;
            // For example, an 82.41 Hz string at A4 = 442 gives about 82.78 Hz.
            const double target = strings[i].frequency * reference() / 440.0;
            const double off = TunerNotes::centsBetween(frequency, target);
            // The comparison is strict, so of two strings equally far off, the earlier one is
            // kept.
            if (std::abs(off) < std::abs(best)) {
                best = off;
                m_nearestString = i;
            }
        }
        if (m_nearestString >= 0) {
            // The shown name is the string label's text, so the meter and the aids speak the same
            // name as the highlighted string.
            name = Strings[m_nearestString]->text();
            cents = best;
        }
    }
    for (int i = 0; i < Strings.size(); ++i)
        restyle(Strings[i], i != m_nearestString ? kString : stale ? kNearestStringStale : kNearestString);
    // With no note, the labels, the meter and the aids are all cleared, and the reading stops
    // here.
    if (note.semitone < 0) {
        NoteName->setText(QStringLiteral("–"));
        Frequency->clear();
        Cents->clear();
        Meter->clearReading();
        showAids({}, 0, false, false);
        return;
    }
    const bool inTune = std::abs(cents) <= CentsMeter::kInTuneCents;
    NoteName->setText(name);
    restyle(NoteName, stale ? kDim : inTune ? kInTune : kWhite);
    Frequency->setText(fixedText(frequency, 2) + QStringLiteral(" Hz"));
    // For example, 3.46 cents shows as "+3.5 cents", and -0.04 rounds to -0.0, which compares
    // equal to 0 and shows as "0.0 cents".
    const double tenths = std::round(cents * 10) / 10 + 0.0; // + 0.0: no "-0.0"
    Cents->setText((tenths > 0 ? QStringLiteral("+") : QString()) + fixedText(tenths == 0 ? 0.0 : tenths, 1)
                   + QStringLiteral(" cents"));
    restyle(Frequency, stale ? kDim : kWhite);
    restyle(Cents, stale ? kDim : kWhite);
    // The meter gets the same name and cents as the labels, so in instrument mode it measures
    // against the string.
    Meter->setReading(cents, stale, name);
    showAids(name, cents, stale, true);
}

void TunerWindow::showInputState(AudioSource::State state, const QString& detail)
{
    InputStatus->setText(TunerEngine::describe(state, detail));
}
