// Every caption of every window fits its control in the fonts the program ships with (Liberation Sans
// for Arial, the desktop's sans-serif for the rest). ctest runs this at 1x and at 2x scale.
#include "app/App.h"
#include "help/AboutBox.h"
#include "help/Help.h"
#include "update/UpdateCheckWindow.h"
#include "instruments/InstrumentEditor.h"
#include "mainwindow/MainWindow.h"
#include "practice/PracticeWindow.h"
#include "presets/PresetsWindow.h"
#include "rhythm/RhythmWindow.h"
#include "support/ClippedText.h"
#include "support/TestSupport.h"
#include "tunings/LucyTuningWindow.h"
#include "tunings/OffsetByCentsWindow.h"
#include "tuner/TunerWindow.h"
#include "update/UpdateWindow.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QMenuBar>
#include <QtTest>

#include <functional>

namespace {
// The tuner hears nothing here.
class SilentSource : public AudioSource {
public:
    void start(Listener*) override {}
    void stop() override {}
};
} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RecordingOutput::install();
        // The update window starts its check when it opens; it asks no server outside this machine.
        UpdateWindow::setServerAddress(QStringLiteral("http://127.0.0.1:9"));
        TunerWindow::setSourceFactory([] { return std::make_unique<SilentSource>(); });
    }
    void cleanup() { resetProgram(); }

    void arialIsMetricCompatible();
    void checkerFindsCutOffText();
    void everyWindowFits_data();
    void everyWindowFits();

private:
    CleanPreferences m_preferences;
};

// The layout's Arial captions are measured in Arial's widths; Liberation Sans has the same widths.
void TestCaptions::arialIsMetricCompatible()
{
    const QFontInfo info(QFont(QStringLiteral("Arial")));
    QVERIFY2(info.family().startsWith(QLatin1String("Liberation Sans")) || info.family() == QLatin1String("Arial"),
             qPrintable("Arial is drawn as " + info.family() + "; install fonts-liberation2"));
}

// A window with one caption of each kind cut off, one that fits, and one placed off screen on purpose.
void TestCaptions::checkerFindsCutOffText()
{
    QWidget window;
    window.resize(400, 200);
    auto place = [&](QWidget* control, const char* name, QRect rect) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(rect);
    };
    place(new QLabel(QStringLiteral("A caption far too long for its place"), &window), "label", {0, 0, 40, 20});
    place(new QPushButton(QStringLiteral("Play the note now"), &window), "button", {0, 30, 40, 20});
    place(new QRadioButton(QStringLiteral("Select Instrument"), &window), "radio", {0, 60, 40, 20});
    place(new QGroupBox(QStringLiteral("A group box title that is long"), &window), "group", {0, 90, 40, 40});
    place(new QLabel(QStringLiteral("Fits"), &window), "fits", {200, 0, 150, 20});
    place(new QLabel(QStringLiteral("Off screen on purpose, and long"), &window), "away", {200, 500, 10, 20});
    const QStringList found = clippedCaptions(window);
    QStringList names;
    for (const QString& line : found)
        names << line.section(u':', 0, 0);
    names.sort();
    QCOMPARE(names, QStringList({"button", "group", "label", "radio"}));
}

void TestCaptions::everyWindowFits_data()
{
    QTest::addColumn<std::function<QWidget*()>>("open");
    QTest::newRow("main window, metronome") << std::function<QWidget*()>([] { return &MainWindow::ref(); });
    QTest::newRow("main window, tune-up") << std::function<QWidget*()>([] {
        MainWindow& w = MainWindow::ref();
        w.TuneUpMode->click();
        w.SelectInstrument->setChecked(true);
        return &w;
    });
    QTest::newRow("instrument data") << std::function<QWidget*()>([] {
        App::instance()._InstrumentDataShow_Action();
        return InstrumentEditor::existing();
    });
    QTest::newRow("offset by cents") << std::function<QWidget*()>([] { return &OffsetByCentsWindow::ref(); });
    QTest::newRow("LucyTuning") << std::function<QWidget*()>([] { return &LucyTuningWindow::ref(); });
    QTest::newRow("self test") << std::function<QWidget*()>([] { return &UpdateCheckWindow::ref(); });
    QTest::newRow("update") << std::function<QWidget*()>([] { return &UpdateWindow::ref(); });
    QTest::newRow("help") << std::function<QWidget*()>([] { return &Help::ref(); });
    QTest::newRow("about") << std::function<QWidget*()>([] { return &AboutBox::ref(); });
    QTest::newRow("rhythm") << std::function<QWidget*()>([] {
        App::instance()._MetronomeRhythmAndSound_Action();
        return static_cast<QWidget*>(&App::instance().rhythmWindow());
    });
    QTest::newRow("presets") << std::function<QWidget*()>([] {
        App::instance()._MetronomePresets_Action();
        return static_cast<QWidget*>(&App::instance().presetsWindow());
    });
    QTest::newRow("tuner") << std::function<QWidget*()>([] { return &TunerWindow::ref(); });
    QTest::newRow("practice") << std::function<QWidget*()>([] {
        App::instance()._MetronomePractice_Action();
        return static_cast<QWidget*>(&App::instance().practiceWindow());
    });
}

void TestCaptions::everyWindowFits()
{
    QFETCH(std::function<QWidget*()>, open);
    FakePlatform platform;
    App::instance(); // the program, whose menu bar the main window, the editor and Help show
    QWidget* window = open();
    QVERIFY(window);
    const QString name = window->objectName();
    if (name == u"Window1" || name == u"InstrumentData" || name == u"Help")
        QVERIFY2(window->findChild<QMenuBar*>(), "no menu bar to check");
    const QStringList clipped = clippedCaptions(*window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
