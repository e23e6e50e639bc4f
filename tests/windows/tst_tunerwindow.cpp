// The Tuner window: it listens only while open, shows what it hears against the pitch reference or an
// instrument's strings, and says what is wrong with the input. Samples come from a test source.
#include "app/App.h"
#include "logic/instruments/InstrumentModel.h"
#include "logic/instruments/InstrumentRows.h"
#include "platform/Controls.h"
#include "logic/text/TextNumbers.h"
#include "support/TestSupport.h"
#include "sound/SharedNote.h"
#include "sound/SoundOutput.h"
#include "support/OfflineDriver.h"
#include "tuner/CentsMeter.h"
#include "tuner/ReadingSpeaker.h"
#include "tuner/StrobeView.h"
#include "tuner/TunerDrone.h"
#include "logic/tuner/TunerEngine.h"
#include "logic/tuner/TunerNotes.h"
#include "tuner/ListenFeed.h"
#include "tuner/TunerWindow.h"
#include "tuner/TuningChoices.h"
#include "logic/tunings/OffsetFile.h"
#include "logic/tunings/OffsetTable.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>
#include <QtTest>

#include <cmath>

namespace {
struct SourceLog {
    int starts = 0;
    int stops = 0;
    AudioSource::Listener* listener = nullptr;
};
SourceLog g_source;

class TestSource : public AudioSource {
public:
    void start(Listener* listener) override
    {
        ++g_source.starts;
        g_source.listener = listener;
    }
    void stop() override
    {
        ++g_source.stops;
        g_source.listener = nullptr;
    }
};

// `from`: the tone goes on from that many seconds in, with no jump.
void play(double frequency, double seconds, float amplitude = 0.4f, double from = 0)
{
    std::vector<float> samples(std::size_t(seconds * 44100));
    const double first = std::round(from * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * float(std::sin(2 * M_PI * frequency * (first + double(i)) / 44100));
    QVERIFY(g_source.listener);
    for (std::size_t at = 0; at < samples.size(); at += 441)
        g_source.listener->inputSamples(samples.data() + at, std::min<std::size_t>(441, samples.size() - at));
}

// Counts the times each watched widget is restyled (polished again).
class RestyleCounter : public QObject {
public:
    int restyles = 0;
    void watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++restyles;
        return false;
    }
};

// Runs what a timer runs when it times out (the test keeps the time).
void fire(QTimer* timer)
{
    QVERIFY(timer->isActive());
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

// Installs an offline sound driver for the test's life, so what the window plays reaches a mixer the
// test can look at.
struct OfflineSound {
    OfflineDriver driver;
    OfflineSound() { SoundDriver::install(&driver); }
    ~OfflineSound() { SoundDriver::install(nullptr); }
    bool sounding() const { return driver.mix.soundingAfter(driver.heard); }
};

// Counts the notes the tuner's drone (or its chime) puts into the mixer.
struct NotesPlayed {
    QList<const void*> owners;
    QMetaObject::Connection watch = QObject::connect(&SharedNote::instance(), &SharedNote::takenBy,
                                                     [this](const void* owner) { owners << owner; });
    ~NotesPlayed() { QObject::disconnect(watch); }
};

} // namespace

class TestTunerWindow : public QObject {
    Q_OBJECT
    CleanPreferences m_preferences; // the offset test writes the Offset by Cents window's file
private slots:
    void initTestCase()
    {
        TunerWindow::setSourceFactory([] { return std::make_unique<TestSource>(); });
    }
    void init() { g_source = {}; }
    void cleanup() { resetProgram(); }

    // Listening starts when the window opens and stops when it closes or the program quits.
    void listensOnlyWhileOpen()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        QVERIFY(tuner.isVisible());
        QCOMPARE(tuner.windowTitle(), QStringLiteral("Tuner"));
        QCOMPARE(g_source.starts, 1);
        QCOMPARE(g_source.stops, 0);
        closeWindow<TunerWindow>();
        QCOMPARE(g_source.stops, 1);

        TunerWindow::ref();
        QCOMPARE(g_source.starts, 2);
        App::instance().quitProgram();
        QCOMPARE(g_source.stops, 2);
    }

    void showsNoteFrequencyAndCents_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("reference");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("hertz");
        QTest::addColumn<QString>("cents");
        QTest::addColumn<bool>("inTune");
        QTest::newRow("A4") << 440.0 << 440.0 << "A4" << "440.00 Hz" << "0.0 cents" << true;
        QTest::newRow("A4 sharp") << 445.9 << 440.0 << "A4" << "445.90 Hz" << "+23.1 cents" << false;
        QTest::newRow("a black key") << 233.08 << 440.0 << "A#3 / Bb3" << "233.08 Hz" << "0.0 cents" << true;
        QTest::newRow("E2 low string") << 82.4069 << 440.0 << "E2" << "82.41 Hz" << "0.0 cents" << true;
        QTest::newRow("440 against 445") << 440.0 << 445.0 << "A4" << "440.00 Hz" << "-19.6 cents" << false;
        QTest::newRow("just inside the in-tune mark") << 440.0 * std::pow(2, 1.9 / 1200) << 440.0 << "A4"
                                                      << "440.48 Hz" << "+1.9 cents" << true;
        QTest::newRow("just outside it") << 440.0 * std::pow(2, -2.3 / 1200) << 440.0 << "A4" << "439.42 Hz"
                                         << "-2.3 cents" << false;
        QTest::newRow("440 against 415.3") << 440.0 << 415.3 << "A#4 / Bb4" << "440.00 Hz" << "0.0 cents" << true;
    }
    void showsNoteFrequencyAndCents()
    {
        QFETCH(double, frequency);
        QFETCH(double, reference);
        QFETCH(QString, note);
        QFETCH(QString, hertz);
        QFETCH(QString, cents);
        QFETCH(bool, inTune);
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        tuner.tuningChoices().setReference(reference);
        play(frequency, 0.6);
        QCOMPARE(tuner.NoteName->text(), note);
        QCOMPARE(tuner.Frequency->text(), hertz);
        QCOMPARE(tuner.Cents->text(), cents);
        QVERIFY(tuner.Meter->hasReading());
        QCOMPARE(std::abs(tuner.Meter->targetCents()) <= CentsMeter::kInTuneCents, inTune);
        QVERIFY(!tuner.Meter->isStale());
    }

    // When the note fades, the last good reading stays, dimmed, rather than jumping to a wrong one.
    void keepsTheLastReadingWhenTheNoteFades()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        play(196.0, 0.5);
        play(0, 0.3);
        QCOMPARE(tuner.NoteName->text(), QStringLiteral("G3"));
        QCOMPARE(tuner.Frequency->text(), QStringLiteral("196.00 Hz"));
        QVERIFY(tuner.Meter->hasReading());
        QVERIFY(tuner.Meter->isStale());
        QVERIFY(tuner.NoteName->styleSheet().contains("120, 120, 120"));
    }

    // The reference box takes 380.0 to 480.0 Hz in tenths: a typed value counts once entered or left by
    // Tab or a click, anything else goes back to the reference in use; it says no message. Starts from
    // 445.0, a 440 Hz tone sounding.
    void referenceShownIsUsed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<double>("reference");
        QTest::newRow("432 Tab") << "432" << "Tab" << 432.0;
        QTest::newRow("432.5 click") << "432.5" << "click" << 432.5;
        QTest::newRow("415.3 Return") << "415.3" << "Return" << 415.3;
        QTest::newRow("380 Shift+Tab") << "380" << "Backtab" << 380.0;
        QTest::newRow("480.0 Return") << "480.0" << "Return" << 480.0;
        QTest::newRow("a second decimal is not taken") << "441.77" << "Return" << 441.7;
        QTest::newRow("500 Return refused") << "500" << "Return" << 445.0;
        QTest::newRow("379 Tab refused") << "379" << "Tab" << 445.0;
        QTest::newRow("abc click refused") << "abc" << "click" << 445.0;
        QTest::newRow("emptied, Tab refused") << "" << "Tab" << 445.0;
    }
    void referenceShownIsUsed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(double, reference);
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        tuner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tuner));
        tuner.tuningChoices().setReference(445.0);
        play(440.0, 0.5);

        tuner.Reference->setFocus(Qt::MouseFocusReason);
        QVERIFY(tuner.Reference->hasFocus());
        auto* edit = tuner.Reference->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        if (leave == QLatin1String("Return"))
            QTest::keyClick(edit, Qt::Key_Return);
        else if (leave == QLatin1String("Tab"))
            QTest::keyClick(edit, Qt::Key_Tab);
        else if (leave == QLatin1String("Backtab"))
            QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            tuner.Instrument->setFocus(Qt::MouseFocusReason);
        QCOMPARE(tuner.Reference->hasFocus(), leave == QLatin1String("Return"));
        if (leave == QLatin1String("Return"))
            tuner.Instrument->setFocus(Qt::MouseFocusReason); // what it shows once left

        QCOMPARE(platform.messages, QStringList{});
        QCOMPARE(tuner.reference(), reference);
        QCOMPARE(tuner.Reference->text(), QString::number(reference, 'f', 1) + QStringLiteral(" Hz"));
        // … and the tone is measured against it.
        const TunerNotes::NearestNote heard = TunerNotes::nearestNote(440.0, reference);
        QCOMPARE(tuner.NoteName->text(), heard.name);
        QCOMPARE(numericValue(tuner.Cents->text()), std::round(heard.cents * 10) / 10 + 0.0);
    }

    // The arrows step the reference by a tenth, taken at once.
    void steppingTheReference()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        play(440.0, 0.5);
        tuner.Reference->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(tuner.Reference, Qt::Key_Up);
        QCOMPARE(tuner.reference(), 440.3);
        QCOMPARE(tuner.Cents->text(), QStringLiteral("-1.2 cents"));
        QTest::keyClick(tuner.Reference, Qt::Key_PageDown); // ten steps
        QCOMPARE(tuner.reference(), 439.3);
    }

    // A transposing instrument: the note written, the frequency sounding.
    void transposedNote_data()
    {
        QTest::addColumn<QString>("transposition");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("note");
        QTest::newRow("concert") << "C" << 415.3047 << "G#4 / Ab4";
        QTest::newRow("B flat: A flat 4 reads B flat 4") << "Bb" << 415.3047 << "A#4 / Bb4";
        QTest::newRow("E flat") << "Eb" << 311.127 << "C5";
        QTest::newRow("F") << "F" << 174.614 << "C4";
        QTest::newRow("D") << "D" << 293.6648 << "C4";
    }
    void transposedNote()
    {
        QFETCH(QString, transposition);
        QFETCH(double, frequency);
        QFETCH(QString, note);
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        QComboBox* box = tuner.tuningChoices().transpose;
        box->setFocus(Qt::TabFocusReason);
        while (box->currentData().toString() != transposition)
            QTest::keyClick(box, Qt::Key_Down);
        play(frequency, 0.6);
        QCOMPARE(tuner.NoteName->text(), note);
        QCOMPARE(tuner.Frequency->text(), fixedText(frequency, 2) + QStringLiteral(" Hz"));
        QCOMPARE(tuner.Cents->text(), QStringLiteral("0.0 cents"));
        QCOMPARE(tuner.tuning().transposition.name, transposition);
    }

    // A temperament and its key: the cents are from the temperament's target; the key box is for the
    // temperaments that have a key.
    void temperamentAndKey()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        TuningChoices& choices = tuner.tuningChoices();
        QVERIFY(!choices.key->isEnabled());
        const int meantone = choices.temperament->findData(QStringLiteral("meantone"));
        choices.temperament->setCurrentIndex(meantone);
        emit choices.temperament->activated(meantone);
        QVERIFY(choices.key->isEnabled());
        const double e4 = 440.0 * std::pow(2.0, -5 / 12.0);
        play(e4, 0.6);
        // In C, E is a pure 5/4 above C, three meantone fifths (5^¼ each) below A.
        const double target = 440.0 / std::pow(5.0, 0.75) * 2 * 5.0 / 4;
        QCOMPARE(tuner.NoteName->text(), QStringLiteral("E4"));
        QCOMPARE(tuner.Cents->text(), QStringLiteral("+%1 cents").arg(1200 * std::log2(e4 / target), 0, 'f', 1));
        QVERIFY(e4 > target);
        // In E, E is the tonic: A4 at 440 is a meantone fourth above it.
        choices.key->setCurrentIndex(4);
        const double inE = 440.0 * std::pow(5.0, 0.25) / 2;
        QCOMPARE(tuner.Cents->text(), QStringLiteral("+%1 cents").arg(1200 * std::log2(e4 / inE), 0, 'f', 1));
        const int equal = choices.temperament->findData(QStringLiteral("equal"));
        choices.temperament->setCurrentIndex(equal);
        emit choices.temperament->activated(equal);
        QVERIFY(!choices.key->isEnabled());
        QCOMPARE(tuner.Cents->text(), QStringLiteral("0.0 cents"));
    }

    // "Scala File…" opens a scale and, when wished, a keyboard mapping; one that cannot be read is told
    // with its line and the tuning in use stays.
    void scalaFile()
    {
        FakePlatform platform;
        QTemporaryDir dir;
        const auto write = [&](const char* name, const QByteArray& bytes) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("fifths.scl", "! fifths.scl\nPure fifths\n12\n2187/2048\n9/8\n32/27\n81/64\n4/3\n729/512\n3/2\n"
                            "6561/4096\n27/16\n16/9\n243/128\n2/1\n");
        write("bad.scl", "Bad\n2\n3/2\n2/0\n");
        write("a432.kbm", "0\n0\n127\n60\n69\n432\n0\n");
        QStringList offered;
        TuningChoices::setFileChooser([&](QWidget*, const QString& caption, const QString&) {
            const QString file = offered.value(0);
            if (!offered.isEmpty())
                offered.removeFirst();
            return file.isEmpty() ? QString() : dir.filePath(file + QStringLiteral(" ") + caption).section(u' ', 0, 0);
        });
        TunerWindow& tuner = TunerWindow::ref();
        TuningChoices& choices = tuner.tuningChoices();
        const auto chooseScalaFile = [&] {
            const int index = choices.scalaFileIndex();
            choices.temperament->setCurrentIndex(index);
            emit choices.temperament->activated(index);
        };
        play(440.0 * 4 / 3, 0.6); // D5 a pure fourth above A4

        offered = {"fifths.scl"};
        chooseScalaFile();
        QCOMPARE(platform.confirmations.size(), 1);
        QCOMPARE(choices.temperament->currentText(), QStringLiteral("Pure fifths"));
        QCOMPARE(tuner.tuning().temperament.kind(), Temperament::Kind::Scala);
        QVERIFY(choices.key->isEnabled());
        // In C the scale's D is 9/8 over C, A 27/16: D5 is 4/3 above A4 as heard.
        QCOMPARE(tuner.NoteName->text(), QStringLiteral("D5"));
        QCOMPARE(tuner.Cents->text(), QStringLiteral("0.0 cents"));

        offered = {"bad.scl"};
        chooseScalaFile();
        QCOMPARE(platform.messages,
                 QStringList{"The tuning cannot be used: bad.scl, line 4: the ratio '2/0' divides by zero."});
        QCOMPARE(choices.temperament->currentText(), QStringLiteral("Pure fifths"));
        QCOMPARE(tuner.tuning().temperament.caption(), QStringLiteral("Pure fifths"));

        offered = {}; // the dialog cancelled
        chooseScalaFile();
        QCOMPARE(choices.temperament->currentText(), QStringLiteral("Pure fifths"));

        platform.confirmAnswer = true;
        offered = {"fifths.scl", "a432.kbm"};
        chooseScalaFile();
        QVERIFY(tuner.tuning().temperament.hasKeyboardMapping());
        QVERIFY(!choices.key->isEnabled());
        QCOMPARE(tuner.tuning().targetFrequency(57), 432.0);
        QCOMPARE(choices.temperament->count(), Temperament::kinds().size() + 2); // one scale listed, and "Scala File…"
        TuningChoices::setFileChooser({});
    }

    // The Offset by Cents window's offset, as it keeps it, pulls every note.
    void offsetByCents()
    {
        FakePlatform platform;
        OffsetFile::State state;
        state.count = -14;
        state.sign = OffsetTable::signText(-14);
        QVERIFY(OffsetFile::saveOffsetData(state));
        TunerWindow& tuner = TunerWindow::ref();
        TuningChoices& choices = tuner.tuningChoices();
        const int offset = choices.temperament->findData(QStringLiteral("offset"));
        choices.temperament->setCurrentIndex(offset);
        emit choices.temperament->activated(offset);
        QCOMPARE(choices.temperament->currentText(), QStringLiteral("Offset by Cents (-14)"));
        play(440.0, 0.6);
        QCOMPARE(tuner.Cents->text(), QStringLiteral("+14.0 cents"));
    }

    // The feed's line: the written note, the sounding frequency with three decimals, cents with two.
    // (Just in C at A4 = 440: C4 is 440 × 3/5 = 264 Hz, E4 264 × 5/4 = 330 Hz.)
    void feedLine_data()
    {
        QTest::addColumn<QString>("transposition");
        QTest::addColumn<QString>("temperament");
        QTest::addColumn<double>("reference");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("line");
        QTest::newRow("A4") << "C" << "equal" << 440.0 << 440.0 << "1.250\tA4\t440.000\t0.00";
        QTest::newRow("sharp, other reference") << "C" << "equal" << 442.5 << 443.0 << "1.250\tA4\t443.000\t+1.96";
        QTest::newRow("B flat instrument") << "Bb" << "equal" << 440.0 << 415.3047 << "1.250\tA#4 / Bb4\t415.305\t0.00";
        QTest::newRow("just in C, E4") << "C" << "just" << 440.0 << 329.6276 << "1.250\tE4\t329.628\t-1.95";
        QTest::newRow("nothing named") << "C" << "equal" << 440.0 << 20.0 << "";
    }
    void feedLine()
    {
        QFETCH(QString, transposition);
        QFETCH(QString, temperament);
        QFETCH(double, reference);
        QFETCH(double, frequency);
        QFETCH(QString, line);
        TunerTuning tuning;
        tuning.transposition = *Transposition::named(transposition);
        tuning.temperament = Temperament::of(*Temperament::named(temperament));
        tuning.reference = reference;
        QCOMPARE(ListenFeed::line(1.25, frequency, tuning), line);
    }

    // Instrument mode: the strings of the chosen instrument, the nearest highlighted, measured against it.
    void instrumentMode()
    {
        FakePlatform platform;
        InstrumentModel::instance().setRows(InstrumentRows::defaultSet());
        TunerWindow& tuner = TunerWindow::ref();
        QCOMPARE(tuner.Instrument->itemText(0), QStringLiteral("All notes"));
        QCOMPARE(tuner.Instrument->count(), 1 + InstrumentRows::defaultSet().size());
        tuner.Instrument->setCurrentIndex(tuner.Instrument->findText(QStringLiteral("Guitar")));
        QStringList strings;
        for (QLabel* s : tuner.Strings)
            if (s->isVisibleTo(&tuner))
                strings << s->text();
        QCOMPARE(strings, QStringList({"E2", "A2", "D3", "G3", "B3", "E4"}));

        play(111.0, 0.6); // A2 played 15.6 cents sharp
        QCOMPARE(tuner.nearestString(), 1);
        QCOMPARE(tuner.NoteName->text(), QStringLiteral("A2"));
        QCOMPARE(tuner.Cents->text(), QStringLiteral("+15.7 cents"));
        QVERIFY(tuner.Strings[1]->styleSheet().contains("background"));
        QVERIFY(!tuner.Strings[0]->styleSheet().contains("background"));

        // A string far off still counts as that string: the deviation runs past the meter's end.
        play(0, 0.3);
        play(155.0, 0.6); // between D3 (146.83) and G3 (196.00)
        QCOMPARE(tuner.nearestString(), 2);
        QCOMPARE(tuner.Meter->targetCents(), 50.0);
    }

    // Instruments of one name are told apart by their lowest and highest string; a long name ends in "…"
    // where the box cuts it, and its tooltip gives the whole name.
    void instrumentNames()
    {
        FakePlatform platform;
        QList<InstrumentModel::Row> rows = InstrumentRows::defaultSet();
        InstrumentModel::Row longName = rows.at(0);
        longName[0] = QStringLiteral("Twelve-string guitar in open D, tuned a whole step down for a singer");
        rows.append(longName);
        rows.append(rows.at(0)); // the same name and strings again
        InstrumentModel::instance().setRows(rows);
        TunerWindow& tuner = TunerWindow::ref();
        QStringList items;
        for (int i = 0; i < tuner.Instrument->count(); ++i)
            items << tuner.Instrument->itemText(i);
        const QString dash = QString(QChar(0x2013));
        QVERIFY2(items.contains("Baritone (B1" + dash + "A3)"), qPrintable(items.join('|')));
        QVERIFY(items.contains("Baritone (B1" + dash + "B3)"));
        QVERIFY(items.contains("Cittern (C3" + dash + "D5)"));
        QVERIFY(items.contains("Cittern (C3" + dash + "G5)"));
        QVERIFY(items.contains("Guitar")); // a name of its own stays as it is
        // The same name and strings twice: numbered.
        QVERIFY2(items.at(1).startsWith(rows.at(0)[0] + " (") && items.last() == items.at(1).chopped(1) + ", 2)",
                 qPrintable(items.at(1) + '|' + items.last()));
        QCOMPARE(items.removeDuplicates(), 0);

        tuner.Instrument->setCurrentIndex(tuner.Instrument->findText(QStringLiteral("Guitar")));
        QCOMPARE(tuner.Instrument->shownText(), QStringLiteral("Guitar"));
        tuner.Instrument->setCurrentIndex(tuner.Instrument->findText(longName[0]));
        QCOMPARE(tuner.Instrument->currentText(), longName[0]);
        const QString shown = tuner.Instrument->shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < longName[0].size(), qPrintable(shown));
        QVERIFY(longName[0].startsWith(shown.chopped(1)));
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), tuner.Instrument->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QCoreApplication::sendEvent(tuner.Instrument, &help));
        QCOMPARE(QToolTip::text(), longName[0]);
    }

    // The window follows the instrument model: a changed row and a cleared table.
    void followsTheInstrumentModel()
    {
        FakePlatform platform;
        InstrumentModel::instance().setRows(InstrumentRows::defaultSet());
        TunerWindow& tuner = TunerWindow::ref();
        const int cello = tuner.Instrument->findText(QStringLiteral("Cello"));
        tuner.Instrument->setCurrentIndex(cello);
        InstrumentModel::Row row = InstrumentRows::defaultSet().at(cello - 1);
        row[0] = QStringLiteral("Cello, drop C");
        row[7] = QStringLiteral("G3");
        row[8] = QStringLiteral("196.00");
        InstrumentModel::instance().setRow(cello - 1, row);
        QCOMPARE(tuner.Instrument->currentText(), QStringLiteral("Cello, drop C"));
        QCOMPARE(tuner.Strings[3]->text(), QStringLiteral("G3"));
        InstrumentModel::instance().setRows({});
        QCOMPARE(tuner.Instrument->count(), 1);
        QCOMPARE(tuner.Instrument->currentIndex(), 0);
        for (QLabel* s : tuner.Strings)
            QVERIFY(!s->isVisibleTo(&tuner));
    }

    void inputStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("listening") << int(AudioSource::State::Listening) << "Built-in Microphone"
                                   << "Listening to Built-in Microphone. Play one note at a time.";
        QTest::newRow("no device") << int(AudioSource::State::NoDevice) << ""
                                   << "No sound input found. Connect a microphone; the tuner starts listening when one appears.";
        QTest::newRow("no server") << int(AudioSource::State::NoServer) << ""
                                   << "No sound system is running. The tuner starts listening as soon as one is.";
        QTest::newRow("refused") << int(AudioSource::State::Refused) << "Access denied"
                                 << "The sound input could not be opened (Access denied). Trying again…";
    }
    void inputStates()
    {
        QFETCH(int, state);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        g_source.listener->inputState(AudioSource::State(state), detail);
        QCOMPARE(tuner.InputStatus->text(), text);
    }

    // Readings come up to 40 times a second: one that changes no colour restyles nothing (Qt polishes a
    // widget again on every style sheet it is given, the same or not).
    void steadyReadingRestylesNothing()
    {
        FakePlatform platform;
        InstrumentModel::instance().setRows(InstrumentRows::defaultSet());
        TunerWindow& tuner = TunerWindow::ref();
        tuner.Instrument->setCurrentIndex(tuner.Instrument->findText(QStringLiteral("Guitar")));
        RestyleCounter counter;
        for (QLabel* l : QList<QLabel*>{tuner.NoteName, tuner.Frequency, tuner.Cents} + tuner.Strings)
            counter.watch(l);
        play(111.0, 0.3); // A2, sharp: the nearest string lights up
        QVERIFY(counter.restyles > 0);
        counter.restyles = 0;
        QSignalSpy readings(&tuner.engine(), &TunerEngine::needleChanged);
        play(111.0, 0.6, 0.4f, 0.3);
        QVERIFY(readings.size() >= 10);
        QCOMPARE(counter.restyles, 0);
        play(0, 0.3); // it fades: dimmed, once
        QVERIFY(tuner.Meter->isStale());
        QVERIFY(counter.restyles > 0);
    }

    // To a screen reader: the boxes are labelled by their captions, every control that takes the focus
    // has a name, and the meter is named and reads out the note and how far off it is.
    void accessibility()
    {
        FakePlatform platform;
        InstrumentModel::instance().setRows(InstrumentRows::defaultSet());
        TunerWindow& tuner = TunerWindow::ref();
        QCOMPARE(tuner.findChild<QLabel*>("ReferenceLabel")->buddy(), tuner.Reference);
        QCOMPARE(tuner.findChild<QLabel*>("InstrumentLabel")->buddy(), tuner.Instrument);
        const TuningChoices& choices = tuner.tuningChoices();
        for (QWidget* box : std::initializer_list<QWidget*>{tuner.Reference, tuner.Instrument, choices.transpose,
                                                             choices.temperament, choices.key}) {
            const auto labels = QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->object()->objectName(), box->objectName() + QStringLiteral("Label"));
        }
        QStringList nameless;
        int focusable = 0;
        for (QWidget* w : tuner.findChildren<QWidget*>()) {
            if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&tuner) || w->focusProxy())
                continue;
            ++focusable;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (!a || a->text(QAccessible::Name).isEmpty())
                nameless << QString::fromLatin1(w->metaObject()->className()) + ' ' + w->objectName();
        }
        QVERIFY(focusable >= 2);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));

        QAccessibleInterface* meter = QAccessible::queryAccessibleInterface(tuner.Meter);
        QCOMPARE(meter->text(QAccessible::Name), QStringLiteral("Tuning meter"));
        QVERIFY(meter->valueInterface());
        QCOMPARE(meter->text(QAccessible::Value), QStringLiteral("No note"));
        RecordedAnnouncements announced;
        play(440.0 * std::pow(2, 3.2 / 1200), 0.6);
        announced.stop();
        const QList<QAccessibleEvent*>& events = announced.events;
        QCOMPARE(meter->text(QAccessible::Value), QStringLiteral("A4, 3 cents sharp"));
        QCOMPARE(meter->valueInterface()->currentValue().toDouble(), tuner.Meter->targetCents());
        QVERIFY(!events.isEmpty());
        for (QAccessibleEvent* e : events) {
            QCOMPARE(e->type(), QAccessible::ValueChanged);
            QCOMPARE(e->object(), tuner.Meter);
        }
        // Only a change of what is said is announced, not every reading.
        QVERIFY2(events.size() <= 3, qPrintable(QString::number(events.size())));
    }

    // The needle glides to a new reading frame by frame; a first reading appears in place.
    void meterGlides()
    {
        CentsMeter meter;
        QCOMPARE(meter.glideTimer()->interval(), CentsMeter::kFrameMilliseconds);
        meter.setReading(10, false);
        QCOMPARE(meter.shownCents(), 10.0);
        QVERIFY(!meter.glideTimer()->isActive());
        meter.setReading(-30, false);
        QVERIFY(meter.glideTimer()->isActive());
        meter.step();
        QVERIFY(meter.shownCents() < 10 && meter.shownCents() > -30);
        for (int i = 0; i < 100 && meter.glideTimer()->isActive(); ++i)
            meter.step();
        QCOMPARE(meter.shownCents(), -30.0);
        QVERIFY(!meter.glideTimer()->isActive());
        meter.setReading(80, false);
        QCOMPARE(meter.targetCents(), 50.0);
    }
    // The strobe: off at first (the meter shows); switched on, it takes the meter's place and drifts
    // right for a sharp note, left for a flat one, one stripe width a second per cent. Its frame timer runs
    // only while it shows a moving band.
    void strobe()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        double now = 0;
        tuner.Strobe->setClock([&] { return now; });
        QVERIFY(!tuner.StrobeSwitch->isChecked());
        QVERIFY(!tuner.Strobe->isVisible());
        QVERIFY(tuner.Meter->isVisible());
        QCOMPARE(tuner.StrobeSwitch->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(tuner.Strobe->frameTimer()->interval(), StrobeView::kFrameMilliseconds);
        play(440.0 * std::pow(2, 4.0 / 1200), 0.6);
        QVERIFY(!tuner.Strobe->frameTimer()->isActive()); // hidden: no frames

        tuner.StrobeSwitch->click();
        QVERIFY(tuner.Strobe->isVisible());
        QVERIFY(!tuner.Meter->isVisible());
        QCOMPARE(tuner.Strobe->geometry(), tuner.Meter->geometry());
        QVERIFY(tuner.Strobe->frameTimer()->isActive());
        const double cents = tuner.Strobe->cents();
        QVERIFY2(std::abs(cents - 4.0) < 0.3, qPrintable(QString::number(cents)));
        const double from = tuner.Strobe->phase();
        now = 0.1;
        fire(tuner.Strobe->frameTimer());
        QVERIFY(std::abs(tuner.Strobe->phase() - std::fmod(from + 0.1 * cents, 1.0)) < 1e-9); // to the right

        play(440.0 * std::pow(2, -0.5 / 1200), 0.6, 0.4f, 0.6);
        QVERIFY(tuner.Strobe->cents() < 0);
        const double flat = tuner.Strobe->phase();
        now = 0.2;
        QVERIFY(tuner.Strobe->phase() < flat || tuner.Strobe->phase() > flat + 0.5); // to the left

        // The note fades: the band stops where it is, and the timer with it.
        play(0, 0.3);
        QVERIFY(tuner.Strobe->isStale());
        QVERIFY(!tuner.Strobe->frameTimer()->isActive());
        const double frozen = tuner.Strobe->phase();
        now = 5;
        QCOMPARE(tuner.Strobe->phase(), frozen);

        play(440.0 * std::pow(2, 3.0 / 1200), 0.6);
        QVERIFY(tuner.Strobe->frameTimer()->isActive());
        tuner.StrobeSwitch->click();
        QVERIFY(!tuner.Strobe->frameTimer()->isActive());
        QVERIFY(tuner.Meter->isVisible());
    }

    // The drone sounds through the mixer as a loop until pressed again: at the nearest note (A4 before
    // anything is heard), a chosen note, the nearest string of an instrument; it follows the pitch
    // reference, and stops when the window closes.
    void drone()
    {
        FakePlatform platform;
        OfflineSound sound;
        InstrumentModel::instance().setRows(InstrumentRows::defaultSet());
        TunerWindow& tuner = TunerWindow::ref();
        QVERIFY(!tuner.DroneButton->isChecked());
        QCOMPARE(tuner.DroneNote->currentText(), QStringLiteral("Nearest note"));
        QCOMPARE(tuner.DroneWave->currentText(), QStringLiteral("Sine"));
        tuner.DroneButton->click();
        QVERIFY(tuner.drone().sounding());
        QVERIFY(sound.sounding());
        QCOMPARE(tuner.drone().frequency(), 440.0);
        sound.driver.advance(20000); // twenty seconds on, it still sounds
        QVERIFY(sound.sounding());

        tuner.DroneNote->setCurrentIndex(tuner.DroneNote->findText(QStringLiteral("E2")));
        QVERIFY(std::abs(tuner.drone().frequency() - 82.4069) < 1e-4);
        tuner.Reference->setValue(442.0);
        QVERIFY(std::abs(tuner.drone().frequency() - 82.4069 * 442 / 440) < 1e-4);
        tuner.DroneWave->setCurrentIndex(1);
        tuner.DroneVolume->setValue(80);
        QVERIFY(tuner.drone().sounding());

        // Instrument mode, the nearest string: the string nearest to what is heard.
        tuner.Instrument->setCurrentIndex(tuner.Instrument->findText(QStringLiteral("Guitar")));
        QCOMPARE(tuner.DroneNote->itemText(0), QStringLiteral("Nearest string"));
        tuner.DroneNote->setCurrentIndex(0);
        play(147.5, 0.6); // near D3
        QVERIFY2(std::abs(tuner.drone().frequency() - 146.832 * 442 / 440) < 1e-2,
                 qPrintable(QString::number(tuner.drone().frequency())));
        QCOMPARE(tuner.drone().frequency(), tuner.readingTarget());
        play(0, 0.3); // the note fades: the drone stays on its string
        QVERIFY(tuner.Meter->isStale());
        QVERIFY(std::abs(tuner.drone().frequency() - 146.832 * 442 / 440) < 1e-2);

        tuner.DroneButton->click();
        QVERIFY(!tuner.drone().sounding());
        QVERIFY(!sound.sounding());
        tuner.DroneButton->click();
        QVERIFY(sound.sounding());
        closeWindow<TunerWindow>();
        QVERIFY(!sound.sounding());
    }

    // One note sounds at a time: another window's note (the tune-up panel's) or its Quiet stops the
    // drone, and the Drone button shows it stopped; pressed again, the drone takes the mixer back.
    void droneGivesWayToAnotherNote()
    {
        FakePlatform platform;
        OfflineSound sound;
        TunerWindow& tuner = TunerWindow::ref();
        EngineSoundOutput tuneUp;
        tuner.DroneButton->click();
        QVERIFY(tuner.drone().sounding());
        SampleBuffer note = SampleBuffer::forSeconds(1);
        tuneUp.Play(note, note.size());
        QVERIFY(!tuner.DroneButton->isChecked());
        QVERIFY(!tuner.drone().sounding());
        tuner.DroneButton->click();
        QVERIFY(tuner.drone().sounding());
        tuneUp.Quiet();
        QVERIFY(!tuner.DroneButton->isChecked());
        QVERIFY(!sound.sounding());
    }

    // The in-tune tone (off at first): once the note has stayed within a cent for half a second, one
    // chime; none again while it is held, and none over the drone.
    void inTuneTone()
    {
        FakePlatform platform;
        OfflineSound sound;
        double now = 0;
        TunerWindow::setCueClock([&] { return now; });
        TunerWindow& tuner = TunerWindow::ref();
        NotesPlayed notes;
        play(440.0, 0.6);
        QVERIFY(!tuner.InTuneTone->isChecked());
        QVERIFY(!tuner.chimeTimer()->isActive());

        tuner.InTuneTone->click();
        play(440.0, 0.3, 0.4f, 0.6);
        QVERIFY(tuner.chimeTimer()->isActive());
        QCOMPARE(tuner.chimeTimer()->interval(), 500);
        QVERIFY(tuner.chimeTimer()->isSingleShot());
        now = 0.5;
        fire(tuner.chimeTimer());
        QCOMPARE(notes.owners, QList<const void*>{&tuner.drone()});
        QVERIFY(sound.sounding());
        now = 2;
        play(440.0, 0.6, 0.4f, 0.9);
        QVERIFY(!tuner.chimeTimer()->isActive());
        QCOMPARE(notes.owners.size(), 1);

        // Away and back, with the drone sounding: no chime over it.
        play(452.0, 0.6);
        tuner.DroneButton->click();
        notes.owners.clear();
        play(440.0, 0.6);
        now = 3;
        if (tuner.chimeTimer()->isActive())
            fire(tuner.chimeTimer());
        QVERIFY(notes.owners.isEmpty());
        QVERIFY(tuner.drone().sounding());
        TunerWindow::setCueClock({});
    }

    // A screen reader is told the meter's reading when its words change, at most a few times a second:
    // a change within the interval waits on a one-shot timer and is told when it runs out.
    void readingIsToldAtAPace()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        double now = 10;
        tuner.Meter->speaker()->setClock([&] { return now; });
        RecordedAnnouncements announced;
        play(440.0 * std::pow(2, 3.2 / 1200), 0.6);
        QCOMPARE(announced.events.size(), 1);
        QCOMPARE(tuner.Meter->spokenReading(), QStringLiteral("A4, 3 cents sharp"));
        play(440.0 * std::pow(2, 7.1 / 1200), 0.6, 0.4f, 0.6);
        play(440.0 * std::pow(2, 12.2 / 1200), 0.6, 0.4f, 1.2);
        QCOMPARE(announced.events.size(), 1); // held
        QTimer* held = tuner.Meter->speaker()->heldTimer();
        QVERIFY(held->isSingleShot());
        QCOMPARE(held->interval(), int(SpokenReadingPace::kInterval * 1000));
        now += SpokenReadingPace::kInterval;
        fire(held);
        QCOMPARE(announced.events.size(), 2);
        QCOMPARE(tuner.Meter->spokenReading(), QStringLiteral("A4, 12 cents sharp"));
        QCOMPARE(QAccessible::queryAccessibleInterface(tuner.Meter)->text(QAccessible::Value),
                 QStringLiteral("A4, 12 cents sharp"));
        // The same words again tell nothing.
        now += 1;
        play(440.0 * std::pow(2, 12.2 / 1200), 0.6, 0.4f, 1.8);
        QCOMPARE(tuner.Meter->spokenReading(), QStringLiteral("A4, 12 cents sharp"));
        QCOMPARE(announced.events.size(), 2);
        QVERIFY(!held->isActive());
    }

    // The new controls are named, reachable by Tab, and tied to their labels.
    void aidsAreNamedAndReachable()
    {
        FakePlatform platform;
        TunerWindow& tuner = TunerWindow::ref();
        const QList<QPair<QWidget*, QString>> controls = {
            {tuner.StrobeSwitch, "Strobe"}, {tuner.InTuneTone, "In-tune tone"}, {tuner.DroneVolume, "Drone volume"},
            {tuner.DroneButton, "Drone"},   {tuner.DroneNote, "Drone note"},    {tuner.DroneWave, "Drone waveform"}};
        for (const auto& [control, name] : controls) {
            // A box's own name (a screen reader gives it with the item it shows), a button's its caption.
            const QString said = control->accessibleName().isEmpty()
                                     ? QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name)
                                     : control->accessibleName();
            QCOMPARE(said, name);
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        }
        QCOMPARE(tuner.findChild<QLabel*>("DroneNoteLabel")->buddy(), tuner.DroneNote);
        QCOMPARE(tuner.findChild<QLabel*>("DroneWaveLabel")->buddy(), tuner.DroneWave);
        QCOMPARE(tuner.findChild<QLabel*>("DroneVolumeLabel")->buddy(), tuner.DroneVolume);
        QAccessibleInterface* strobe = QAccessible::queryAccessibleInterface(tuner.Strobe);
        QCOMPARE(strobe->text(QAccessible::Name), QStringLiteral("Strobe"));
        tuner.StrobeSwitch->click();
        play(440.0 * std::pow(2, -5.2 / 1200), 0.6);
        QCOMPARE(strobe->text(QAccessible::Value), QStringLiteral("A4, 5 cents flat"));
    }
};

QTEST_MAIN(TestTunerWindow)
#include "tst_tunerwindow.moc"
