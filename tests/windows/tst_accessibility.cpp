// What a screen reader finds in every window: each window is opened the way the program opens it and
// its accessibility tree walked. Every control that can take the keyboard focus must have a name, and
// none may lie outside the part of its window that shows.
#include "app/App.h"
#include "frame/ProgramMenu.h"
#include "update/UpdateCheckWindow.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "sound/SoundDriver.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"
#include "tuner/TunerWindow.h"
#include "update/UpdateWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// The tuner hears nothing here.
class SilentSource : public AudioSource {
public:
    void start(Listener*) override {}
    void stop() override {}
};

QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Where a control sits: its object name, or its nearest named ancestor's followed by its class.
QString describe(QAccessibleInterface* control)
{
    QObject* object = control->object();
    QString name = object ? object->objectName() : QString();
    if (name.isEmpty() && object) {
        QObject* named = object->parent();
        while (named && named->objectName().isEmpty())
            named = named->parent();
        name = QStringLiteral("%1 in %2").arg(QString::fromLatin1(object->metaObject()->className()),
                                               named ? named->objectName() : QStringLiteral("?"));
    }
    if (name.isEmpty())
        name = QStringLiteral("(no object)");
    return QStringLiteral("%1 (%2)").arg(name, roleName(control->role()));
}

// Rows and cells of a list or table are its content, read out with it; their names are their text.
bool isContent(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Cell:
    case QAccessible::Row:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
        return true;
    default:
        return false;
    }
}

// The controls of a window's accessibility tree that are shown and can take the focus or be pressed
// (assistive technology presses a button the keyboard does not reach); a table, a list or a combo box
// counts as one control, whose rows, cells, list and edit field are read out as its content.
void collectControls(QAccessibleInterface* node, QList<QAccessibleInterface*>& found)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || child->state().invisible || isContent(child->role()))
            continue;
        const bool pressable = child->role() != QAccessible::MenuItem
                               && child->actionInterface()
                               && child->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        if (child->state().focusable || pressable)
            found << child;
        if (child->role() != QAccessible::ComboBox)
            collectControls(child, found);
    }
}

QList<QAccessibleInterface*> controlsOf(QWidget* window)
{
    QList<QAccessibleInterface*> found;
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window))
        collectControls(root, found);
    return found;
}

// Controls whose name says what goes in them; it comes from a label, never from what they hold.
bool isInput(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// The name a screen reader says for a control. A button says its caption; an input its own accessible
// name or the label tied to it. The title of a group box an input sits in does not count: it names the
// group, not which of its controls this is (and on this desktop a combo box's name is the item it shows).
QString spokenName(QAccessibleInterface* control)
{
    if (!isInput(control->role()))
        return control->text(QAccessible::Name).trimmed();
    auto* widget = qobject_cast<QWidget*>(control->object());
    if (widget && !widget->accessibleName().trimmed().isEmpty())
        return widget->accessibleName().trimmed();
    const auto labels = control->relations(QAccessible::Label);
    for (const auto& [label, relation] : labels)
        if (qobject_cast<QLabel*>(label->object()) && !label->text(QAccessible::Name).trimmed().isEmpty())
            return label->text(QAccessible::Name).trimmed();
    return {};
}

// The part of `widget` that shows inside its window: clipped by every parent up to the window.
QRect shownPart(QWidget* widget)
{
    QRect shown(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        const QPoint origin = parent->isWindow() ? QPoint(0, 0) : parent->mapTo(widget->window(), QPoint(0, 0));
        shown &= QRect(origin, parent->size());
        if (parent->isWindow())
            break;
    }
    return shown;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    // Never answers: the update window stays checking, as the user sees it while the server is asked.
    QTcpServer m_silentServer;
    std::optional<CleanPreferences> m_preferences;
    std::optional<FakePlatform> m_platform;
    // A driver without a session, for the rows with Link on: nothing is joined.
    std::unique_ptr<OfflineDriver> m_driver;

    // Opens the window named in the row as the program does, with the main window open beneath it, and
    // waits until it shows.
    QWidget* openWindow(const QString& window)
    {
        App::instance().start();
        MainWindow& main = MainWindow::ref();
        QWidget* opened = &main;
        const auto menuItem = [](const char* item) { App::instance().programMenu().item(QString::fromLatin1(item))->trigger(); };
        const auto topLevel = [](const QString& name) -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible())
                    return w;
            return nullptr;
        };
        if (window == u"main window, A4") {
            main.TuneUpMode->click();
        } else if (window == u"main window, note table") {
            main.TuneUpMode->click();
            main.SelectNote->click();
        } else if (window == u"main window, instrument list") {
            main.TuneUpMode->click();
            main.SelectInstrument->click();
        } else if (window == u"Instrument Data") {
            menuItem("InstrumentDataShow");
            opened = topLevel(QStringLiteral("InstrumentData"));
        } else if (window == u"Offset by Cents") {
            menuItem("OffsetbyCentsShowOffsetbyCentsWindow");
            opened = topLevel(QStringLiteral("OffsetByCents"));
        } else if (window == u"LucyTuning") {
            menuItem("LucyTuningShowLucyTuningWindow");
            opened = topLevel(QStringLiteral("LucyTune"));
        } else if (window == u"Tuner") {
            menuItem("TunerShowTuner");
            opened = topLevel(QStringLiteral("TunerWindow"));
        } else if (window == u"Rhythm and Sound") {
            menuItem("MetronomeRhythmAndSound");
            opened = topLevel(QStringLiteral("RhythmWindow"));
        } else if (window == u"Rhythm and Sound, Link on") {
            m_driver = std::make_unique<OfflineDriver>();
            SoundDriver::install(m_driver.get());
            menuItem("MetronomeLink");
            menuItem("MetronomeRhythmAndSound");
            opened = topLevel(QStringLiteral("RhythmWindow"));
        } else if (window == u"Presets and Set Lists") {
            menuItem("MetronomePresets");
            opened = topLevel(QStringLiteral("PresetsWindow"));
        } else if (window == u"Practice") {
            menuItem("MetronomePractice");
            opened = topLevel(QStringLiteral("PracticeWindow"));
        } else if (window == u"Tuner, strobe shown") {
            menuItem("TunerShowTuner");
            opened = topLevel(QStringLiteral("TunerWindow"));
            TunerWindow::ref().StrobeSwitch->click();
        } else if (window == u"Help") {
            menuItem("HelpShow");
            opened = topLevel(QStringLiteral("Help"));
        } else if (window == u"About") {
            menuItem("OrvantaHelpAbout");
            opened = topLevel(QStringLiteral("AboutBox"));
        } else if (window == u"Self Test") {
            menuItem("CheckForUpdateCheckNow");
            opened = topLevel(QStringLiteral("selfTest"));
        } else if (window == u"Update") {
            UpdateWindow::setServerAddress(QStringLiteral("http://127.0.0.1:%1").arg(m_silentServer.serverPort()));
            menuItem("CheckForUpdateCheckNow");
            UpdateCheckWindow::ref().PushButton1->click();
            opened = topLevel(QStringLiteral("updateWindow"));
        }
        if (!opened || !QTest::qWaitForWindowExposed(opened))
            return nullptr;
        return opened;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_silentServer.listen(QHostAddress::LocalHost, 0));
        TunerWindow::setSourceFactory([] { return std::make_unique<SilentSource>(); });
    }
    void init()
    {
        RecordingOutput::install();
        m_preferences.emplace();
        m_platform.emplace();
    }
    void cleanup()
    {
        // Closed as at quit, every window before the main window, while the doubles are still there.
        App::instance().quitProgram();
        resetProgram();
        SoundDriver::install(nullptr);
        m_driver.reset();
        m_platform.reset();
        m_preferences.reset();
        UpdateWindow::setServerAddress({});
    }

    // One row per window (the main window in each state that shows other controls).
    void windows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main window";
        QTest::newRow("main window, A4") << "main window, A4";
        QTest::newRow("main window, note table") << "main window, note table";
        QTest::newRow("main window, instrument list") << "main window, instrument list";
        QTest::newRow("Instrument Data") << "Instrument Data";
        QTest::newRow("Offset by Cents") << "Offset by Cents";
        QTest::newRow("LucyTuning") << "LucyTuning";
        QTest::newRow("Tuner") << "Tuner";
        QTest::newRow("Rhythm and Sound") << "Rhythm and Sound";
        QTest::newRow("Rhythm and Sound, Link on") << "Rhythm and Sound, Link on";
        QTest::newRow("Presets and Set Lists") << "Presets and Set Lists";
        QTest::newRow("Practice") << "Practice";
        QTest::newRow("Tuner, strobe shown") << "Tuner, strobe shown";
        QTest::newRow("Help") << "Help";
        QTest::newRow("About") << "About";
        QTest::newRow("Self Test") << "Self Test";
        QTest::newRow("Update") << "Update";
    }

    // Every menu of a window's menu bar, in whichever row it shows, is in the window's accessibility tree,
    // so a screen reader can find and open it.
    void everyMenuIsInTheTree_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main window";
        QTest::newRow("Instrument Data") << "Instrument Data";
        QTest::newRow("Help") << "Help";
    }
    void everyMenuIsInTheTree()
    {
        QFETCH(QString, window);
        QWidget* opened = openWindow(window);
        QVERIFY(opened);
        QStringList menus;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child || child->state().invisible)
                    continue;
                if (node->role() == QAccessible::MenuBar && child->role() == QAccessible::MenuItem)
                    menus << child->text(QAccessible::Name);
                else if (child->role() != QAccessible::PopupMenu)
                    walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(opened));
        QCOMPARE(menus, QStringList({"File", "Edit", "Instrument Data", "LucyTuning", "Offset by Cents",
                                     "Check For Update", "Orvanta Help", "Tuner", "Metronome"}));
    }

    // Every control that takes the focus or can be pressed has a name a screen reader can say.
    void everyFocusableControlIsNamed_data() { windows_data(); }
    void everyFocusableControlIsNamed()
    {
        QFETCH(QString, window);
        QWidget* opened = openWindow(window);
        QVERIFY2(opened, qPrintable(window + QStringLiteral(" did not open")));
        const QList<QAccessibleInterface*> controls = controlsOf(opened);
        QVERIFY(!controls.isEmpty());
        QStringList nameless;
        for (QAccessibleInterface* control : controls)
            if (spokenName(control).isEmpty())
                nameless << describe(control);
        const QString found = QStringLiteral("%1: %2 nameless focusable control(s): %3")
                                  .arg(window)
                                  .arg(nameless.size())
                                  .arg(nameless.join(u", "));
        QVERIFY2(nameless.isEmpty(), qPrintable(found));
    }

    // The Tuner's strobe switch, in-tune tone and drone controls are found in its tree under their
    // names, and so is the strobe once shown.
    void tunerAidsAreInTheTree()
    {
        QWidget* opened = openWindow(QStringLiteral("Tuner, strobe shown"));
        QVERIFY(opened);
        QStringList names;
        for (QAccessibleInterface* control : controlsOf(opened))
            names << spokenName(control);
        for (const char* name : {"Strobe", "In-tune tone", "Drone", "Drone note", "Drone waveform", "Drone volume"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), qPrintable(QString::fromLatin1(name) + " not in " + names.join(u", ")));
        std::function<QAccessibleInterface*(QAccessibleInterface*)> strobe = [&](QAccessibleInterface* node) -> QAccessibleInterface* {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child || child->state().invisible)
                    continue;
                if (child->role() == QAccessible::Indicator && child->text(QAccessible::Name) == u"Strobe")
                    return child;
                if (QAccessibleInterface* found = strobe(child))
                    return found;
            }
            return nullptr;
        };
        QAccessibleInterface* shown = strobe(QAccessible::queryAccessibleInterface(opened));
        QVERIFY(shown);
        QCOMPARE(shown->text(QAccessible::Value), QStringLiteral("No note"));
    }

    // No control the keyboard can reach lies, wholly or in part, outside its window.
    void focusableControlsLieInsideTheirWindow_data() { windows_data(); }
    void focusableControlsLieInsideTheirWindow()
    {
        QFETCH(QString, window);
        QWidget* opened = openWindow(window);
        QVERIFY2(opened, qPrintable(window + QStringLiteral(" did not open")));
        QStringList outside;
        for (QAccessibleInterface* control : controlsOf(opened)) {
            auto* widget = qobject_cast<QWidget*>(control->object());
            if (!control->state().focusable || !widget || !widget->isVisibleTo(opened))
                continue;
            const QRect whole(widget->mapTo(opened, QPoint(0, 0)), widget->size());
            if (shownPart(widget) != whole)
                outside << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                               .arg(describe(control))
                               .arg(whole.x())
                               .arg(whole.y())
                               .arg(whole.width())
                               .arg(whole.height())
                               .arg(opened->width())
                               .arg(opened->height());
        }
        const QString found = QStringLiteral("%1: focusable outside the window: %2").arg(window, outside.join(u", "));
        QVERIFY2(outside.isEmpty(), qPrintable(found));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
