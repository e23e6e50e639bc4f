// The application shell: the menu bar, routing of menu items to windows, the Edit items, and quitting.
#include "app/App.h"
#include "frame/AppWindow.h"
#include "frame/ProgramMenu.h"
#include "frame/MenuBarRows.h"
#include "help/AboutBox.h"
#include "help/Help.h"
#include "update/UpdateCheckWindow.h"
#include "instruments/InstrumentEditor.h"
#include "mainwindow/MainWindow.h"
#include "sound/SoundDriver.h"
#include "support/TestSupport.h"
#include "tunings/LucyTuningWindow.h"
#include "tunings/OffsetByCentsWindow.h"
#include "tunings/LucyFile.h"
#include "update/UpdateWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace {

// Records the order in which windows' close handlers ran, and whether the main window still existed.
QStringList g_closed;

class HiddenProbe : public AppWindow, public SingleWindow<HiddenProbe> {
public:
    static constexpr bool kVisibleAtStart = false;
    HiddenProbe() : AppWindow(QStringLiteral("Hidden"), 100, 100, false) {}
    // Appends one entry to g_closed per close, saying whether MainWindow::existing() was still
    // non-null at that moment. The quit tests use this to prove hidden windows close before the
    // main window goes away.
    void Event_Close() override { g_closed << (MainWindow::existing() ? "hidden, main alive" : "hidden, main gone"); }
};

// A probe window that is visible from the start and has a line edit in its client area. The
// Edit-item test drives that field, and the quit tests count its close.
class ShownProbe : public AppWindow, public SingleWindow<ShownProbe> {
public:
    static constexpr bool kVisibleAtStart = true;
    ShownProbe() : AppWindow(QStringLiteral("Shown"), 100, 100, true)
    {
        // The field is parented to client(), so it is deleted with the window and sits in the area
        // below the menu rows.
        field = new QLineEdit(client());
        field->setObjectName("field");
    }
    void Event_Close() override { g_closed << (MainWindow::existing() ? "shown, main alive" : "shown, main gone"); }
    QLineEdit* field;
};

// Returns "menu objectName|menu title" for the top-level menu in the window's menu bar whose own
// action list holds the action, e.g. "FileMenu|&File" for FileQuit. It searches one level deep
// only. If no menu holds the action it returns an empty string, so the comparison in menuTable
// fails rather than crashing.
QString menuOf(QAction* action, QMainWindow* window)
{
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(action))
            return top->menu()->objectName() + "|" + top->text();
    return {};
}

} // namespace

// Every slot runs between init() and cleanup(), so each test starts with an empty g_closed and a
// program object made anew by App::instance().
class TestApp : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        RecordingOutput::install();
        // Without this, closes recorded by an earlier slot would count toward the exact sizes
        // checked in the quit tests.
        g_closed.clear();
        App::instance(); // the program, whose menu bar its windows show
    }
    // QtTest calls cleanup() after every test function, including ones whose checks failed, so
    // windows and program state from one slot do not reach the next.
    void cleanup() { resetProgram(); }

    // Each row gives the item's object name, the expected "objectName|title" pair as menuOf builds
    // it, the caption with its & mnemonic marks, and the shortcut. An empty QKeySequence means the
    // item must have no key at all.
    void menuTable_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        // Combines the Ctrl modifier and the key into one int, e.g. ctrl(Qt::Key_Q) is Ctrl+Q.
        const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };
        QTest::newRow("page setup") << "FilePageSetup" << "FileMenu|&File" << "Page Setup" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
        QTest::newRow("print") << "FilePrintHelp" << "FileMenu|&File" << "Print Help" << ctrl(Qt::Key_P);
        QTest::newRow("quit") << "FileQuit" << "FileMenu|&File" << "Quit" << ctrl(Qt::Key_Q);
        QTest::newRow("undo") << "EditUndo" << "EditMenu|&Edit" << "&Undo" << ctrl(Qt::Key_Z);
        QTest::newRow("cut") << "EditCut" << "EditMenu|&Edit" << "Cu&t" << ctrl(Qt::Key_X);
        QTest::newRow("copy") << "EditCopy" << "EditMenu|&Edit" << "&Copy" << ctrl(Qt::Key_C);
        QTest::newRow("paste") << "EditPaste" << "EditMenu|&Edit" << "&Paste" << ctrl(Qt::Key_V);
        QTest::newRow("delete") << "EditClear" << "EditMenu|&Edit" << "&Delete" << QKeySequence();
        QTest::newRow("select all") << "EditSelectAll" << "EditMenu|&Edit" << "Select &All" << ctrl(Qt::Key_A);
        QTest::newRow("show data") << "InstrumentDataShow" << "InstrumentDataMenu|Instrument Data" << "Show Data" << QKeySequence();
        QTest::newRow("lucy") << "LucyTuningShowLucyTuningWindow" << "LucyTuningMenu|LucyTuning" << "Show LucyTuning Window" << QKeySequence();
        QTest::newRow("offset") << "OffsetbyCentsShowOffsetbyCentsWindow" << "OffsetbyCentsMenu|Offset by Cents" << "Show Offset by Cents Window" << QKeySequence();
        QTest::newRow("check now") << "CheckForUpdateCheckNow" << "CheckForUpdateMenu|Check For Update" << "Check Now" << QKeySequence();
        QTest::newRow("help") << "HelpShow" << "HelpMenu|Orvanta Help" << "Show Help" << QKeySequence();
        QTest::newRow("about") << "OrvantaHelpAbout" << "HelpMenu|Orvanta Help" << "About..." << QKeySequence();
        QTest::newRow("tuner") << "TunerShowTuner" << "TunerMenu|Tuner" << "Show Tuner" << ctrl(Qt::Key_T);
        QTest::newRow("rhythm") << "MetronomeRhythmAndSound" << "MetronomeMenu|Metronome" << QStringLiteral("Rhythm and Sound\u2026")
                                << ctrl(Qt::Key_R);
        QTest::newRow("presets") << "MetronomePresets" << "MetronomeMenu|Metronome"
                                 << QStringLiteral("Presets and Set Lists\u2026") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
        QTest::newRow("previous preset") << "MetronomePreviousPreset" << "MetronomeMenu|Metronome" << "Previous Preset"
                                         << ctrl(Qt::Key_PageUp);
        QTest::newRow("next preset") << "MetronomeNextPreset" << "MetronomeMenu|Metronome" << "Next Preset"
                                     << ctrl(Qt::Key_PageDown);
        QTest::newRow("practice") << "MetronomePractice" << "MetronomeMenu|Metronome" << QStringLiteral("Practice\u2026")
                                  << QKeySequence();
        QTest::newRow("tempo map") << "MetronomeOpenTempoMap" << "MetronomeMenu|Metronome"
                                   << QStringLiteral("Open Tempo Map\u2026") << QKeySequence();
    }
    // Finds the item through the program menu, then checks its caption, its key and the menu it
    // sits under in the main window's bar. QVERIFY(action) stops the slot before a null action is
    // dereferenced.
    void menuTable()
    {
        QFETCH(QString, item);
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QAction* action = App::instance().programMenu().item(item);
        MainWindow& main = MainWindow::ref();
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(menuOf(action, &main), menu);
    }

    // No two items share a key.
    void shortcutsAreDistinct()
    {
        // Maps each key sequence to the object name of the first item that used it, so a clash
        // reports both items by name.
        QHash<QKeySequence, QString> seen;
        // findChildren is recursive, so every QAction below the program menu object is checked,
        // whatever submenu it is in.
        for (QAction* action : App::instance().programMenu().findChildren<QAction*>()) {
            // Items without a key are skipped; otherwise every unbound item would clash on the
            // empty sequence.
            if (action->shortcut().isEmpty())
                continue;
            QVERIFY2(!seen.contains(action->shortcut()),
                     qPrintable(action->objectName() + " and " + seen.value(action->shortcut()) + " share a key"));
            seen.insert(action->shortcut(), action->objectName());
        }
        // Keeps the loop from passing with nothing in it: at least the Ctrl+R item must have been
        // found among the shortcuts.
        QVERIFY(seen.contains(QKeySequence(Qt::CTRL | Qt::Key_R)));
    }

    // Menus in order, with the two separators where they belong.
    void menuOrder()
    {
        MainWindow& main = MainWindow::ref();
        QStringList menus;
        for (QAction* top : main.menuBar()->actions())
            menus << top->text();
        QCOMPARE(menus, QStringList({"&File", "&Edit", "Instrument Data", "LucyTuning", "Offset by Cents",
                                     "Check For Update", "Orvanta Help", "Tuner", "Metronome"}));
        const auto items = [&main](int menu) {
            QStringList names;
            // Separators are listed as "-" followed by their text, so a separator that was given a
            // caption shows up as "-caption" and fails the comparison.
            for (QAction* a : main.menuBar()->actions().at(menu)->menu()->actions())
                names << (a->isSeparator() ? "-" + a->text() : a->objectName());
            return names;
        };
        // A separator's caption would be drawn beside its line: they have none.
        QCOMPARE(items(0), QStringList({"FilePageSetup", "FilePrintHelp", "-", "FileQuit"}));
        QCOMPARE(items(1), QStringList({"EditUndo", "-", "EditCut", "EditCopy", "EditPaste", "EditClear", "-", "EditSelectAll"}));
        // Qt uses the QuitRole to place the item where the platform expects quitting, e.g. in the
        // application menu on macOS.
        QCOMPARE(App::instance().programMenu().item("FileQuit")->menuRole(), QAction::QuitRole);
    }

    // Every window's title is its own: the desktop appends an application display name, when one is
    // set, to every title ("Help — Orvanta"), so the program sets none and the display name is its name.
    // A window narrower than its menus shows them in further rows; the client area keeps its size, the
    // Alt key goes to the first row, and a menu in a further row opens on a click.
    void narrowWindowsWrapTheirMenus_data()
    {
        // The main window is wide enough for one row of menus; the instrument editor is expected
        // to need two.
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("rows");
        QTest::newRow("main window") << "Window1" << 1;
        QTest::newRow("instrument editor") << "InstrumentData" << 2;
    }
    void narrowWindowsWrapTheirMenus()
    {
        QFETCH(QString, window);
        QFETCH(int, rows);
        AppWindow* w = window == u"Window1" ? static_cast<AppWindow*>(&MainWindow::ref()) : &InstrumentEditor::ref();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QSize client = w->client()->size();
        // The first row owns the further rows; only those currently visible count toward the
        // expected number.
        auto* first = qobject_cast<MenuBarRows*>(w->menuBar());
        QVERIFY(first);
        QList<QMenuBar*> shown{first};
        for (QMenuBar* row : first->furtherRows())
            if (row->isVisible())
                shown << row;
        QCOMPARE(shown.size(), rows);
        QStringList menus;
        for (QMenuBar* row : shown)
            for (QAction* menu : row->actions()) {
                // Each menu's title must lie wholly inside its row, so no menu is cut off or
                // pushed past the edge.
                QVERIFY(row->rect().contains(row->actionGeometry(menu)));
                menus << menu->text();
            }
        // Read row after row, the menus must be the same nine, in the same order, as in menuOrder.
        // Wrapping may neither drop nor reorder them.
        QCOMPARE(menus, QStringList({"&File", "&Edit", "Instrument Data", "LucyTuning", "Offset by Cents",
                                     "Check For Update", "Orvanta Help", "Tuner", "Metronome"}));
        QCOMPARE(w->client()->size(), client);
        // The first bar's height covers every row: with two rows 24 px high it is 48, and the
        // client area starts at y = 48, below all rows.
        QCOMPARE(w->client()->y(), first->height());
        QCOMPARE(first->height(), rows * shown.last()->height());

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Alt must put keyboard focus on the first row, even when the menus span more than one
        // row.
        QTest::keyClick(w, Qt::Key_Alt, Qt::AltModifier);
        QTRY_VERIFY(first->hasFocus());
        // Ends the keyboard navigation started by Alt before the mouse check that follows.
        QTest::keyClick(first, Qt::Key_Escape);
        if (rows > 1) {
            QMenuBar* last = shown.last();
            // Takes the last menu of the last row, which exists only once the bar has wrapped.
            QAction* tuner = last->actions().last();
            QTest::mouseClick(last, Qt::LeftButton, {}, last->actionGeometry(tuner).center());
            QTRY_VERIFY(tuner->menu()->isVisible());
            // Closes the popup so it does not stay open into cleanup().
            tuner->menu()->close();
        }
    }

    // The rows are worked out from the menus' widths as measured once; a caption that changes is measured
    // anew, and so is every caption in another font.
    void menuRowsFollowTheirCaptions()
    {
        // The bar is never shown. rowLengths(200) gives how many menus fit in each row at a width
        // of 200: {2} is one row holding both, {1, 1} is two rows of one.
        MenuBarRows bar;
        auto* first = new QMenu(QStringLiteral("A"), &bar);
        bar.appendMenu(first);
        bar.appendMenu(new QMenu(QStringLiteral("B"), &bar));
        QCOMPARE(bar.rowLengths(200), (QList<int>{2}));
        // Sixty W's are wider than 200 on their own, so "A" and "B" can no longer share a row.
        // This only shows if the changed title is measured anew rather than read from the earlier
        // width.
        first->setTitle(QString(60, QLatin1Char('W')));
        QCOMPARE(bar.rowLengths(200), (QList<int>{1, 1}));
        first->setTitle(QStringLiteral("A"));
        QCOMPARE(bar.rowLengths(200), (QList<int>{2}));
        QFont big = bar.font();
        // At twelve times the point size, even "A" and "B" together exceed 200, so a font change
        // must re-measure every caption, not only changed ones.
        big.setPointSizeF(big.pointSizeF() * 12);
        bar.setFont(big);
        QCOMPARE(bar.rowLengths(200), (QList<int>{1, 1}));
    }

    void bareWindowTitles()
    {
        const QString testName = QCoreApplication::applicationName();
        // QGuiApplication::applicationDisplayName() falls back to applicationName() when no
        // display name has been set. The next steps rely on this.
        App::setApplicationIdentity();
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Orvanta"));
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString followed = QGuiApplication::applicationDisplayName();
        // The test's name is restored before the comparison, so a failing QCOMPARE cannot leave
        // the application name changed for later slots.
        QCoreApplication::setApplicationName(testName);
        QCOMPARE(followed, QStringLiteral("probe")); // none set of its own
        // Desktops use the desktop file name to match the running windows to the program's desktop
        // entry and icon.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("orvanta"));
        // The window icon in the sizes title bars and task switchers draw, each read from its picture.
        const QIcon icon = QApplication::windowIcon();
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
        for (const QSize& size : icon.availableSizes())
            QCOMPARE(icon.pixmap(size).toImage().pixelColor(size.width() / 2, size.height() / 2).alpha(), 255);
    }

    // Each handled item shows its window; a second choice reaches the same window.
    void routing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("lucy") << "LucyTuningShowLucyTuningWindow" << "LucyTune";
        QTest::newRow("offset") << "OffsetbyCentsShowOffsetbyCentsWindow" << "OffsetByCents";
        QTest::newRow("check now opens the self test") << "CheckForUpdateCheckNow" << "selfTest";
        QTest::newRow("help") << "HelpShow" << "Help";
        QTest::newRow("about") << "OrvantaHelpAbout" << "AboutBox";
        QTest::newRow("show data") << "InstrumentDataShow" << "InstrumentData";
        QTest::newRow("tuner") << "TunerShowTuner" << "TunerWindow";
    }
    void routing()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        // Both objects live until the slot returns, around the start() call and the triggers.
        CleanPreferences prefs;
        FakePlatform platform;
        App::instance().start();
        QAction* action = App::instance().programMenu().item(item);
        action->trigger();
        // Scans the top-level widgets afresh on each call, so it sees windows made by the trigger
        // just before.
        const auto windowsNamed = [&] {
            QList<QWidget*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == window)
                    found << w;
            return found;
        };
        QCOMPARE(windowsNamed().size(), 1);
        QWidget* first = windowsNamed().first();
        QVERIFY(first->isVisible());
        // A second trigger must reuse the window: still one widget with that name, and the same
        // pointer as before.
        action->trigger();
        QCOMPARE(windowsNamed().size(), 1);
        QCOMPARE(windowsNamed().first(), first);
        QVERIFY(!UpdateWindow::existing());
    }

    void startUpLeavesOnlyTheMainWindowVisible()
    {
        CleanPreferences prefs;
        FakePlatform platform;
        App::instance().start();
        QVERIFY(MainWindow::existing() && MainWindow::existing()->isVisible());
        // The editor is made when first asked for, hidden.
        QVERIFY(!InstrumentEditor::existing());
        QVERIFY(!App::instance().instrumentEditor().isVisible());
        int visible = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            visible += qobject_cast<AppWindow*>(w) && w->isVisible();
        QCOMPARE(visible, 1);
        // Nor is the sound driver asked for (its module loads once the window has painted).
        QVERIFY(!SoundDriver::inUse());
    }

    void showDataPlacesTheEditorAtTop70()
    {
        CleanPreferences prefs;
        FakePlatform platform;
        App::instance().start();
        // instrumentEditor() makes the hidden editor; Show Data must then show that same object,
        // not a second editor.
        InstrumentEditor* hidden = &App::instance().instrumentEditor();
        App::instance()._InstrumentDataShow_Action();
        QCOMPARE(InstrumentEditor::existing(), hidden);
        QVERIFY(hidden->isVisible());
        QCOMPARE(hidden->Top(), 70);
        // Closed by the user, the next Show Data makes a fresh editor.
        QPointer<InstrumentEditor> old = hidden;
        hidden->close();
        QTRY_VERIFY(!old);
        App::instance()._InstrumentDataShow_Action();
        QVERIFY(InstrumentEditor::existing());
        QVERIFY(InstrumentEditor::existing()->isVisible());
    }

    // Quit closes every window, hidden ones too, with the main window still there while they close, and
    // each saves what it keeps: closing the main window, File > Quit and its key, from any window.
    void quitClosesEveryWindowMainLast_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("main window closed") << "close";
        QTest::newRow("File > Quit") << "menu";
        QTest::newRow("Ctrl+Q in the main window") << "key in main";
        QTest::newRow("Ctrl+Q in a window without menus") << "key in LucyTuning";
    }
    void quitClosesEveryWindowMainLast()
    {
        QFETCH(QString, way);
        CleanPreferences prefs;
        App::instance().start();
        // ref() makes each window: the hidden probe stays hidden, the shown probe appears, and the
        // LucyTuning window shows no menu bar.
        HiddenProbe::ref();
        ShownProbe::ref();
        LucyTuningWindow::ref();
        QVERIFY(!HiddenProbe::existing()->isVisible());
        QVERIFY(!LucyTuningWindow::existing()->menuBar()->isVisible());
        QPointer<MainWindow> main = MainWindow::existing();
        // Ctrl+Q goes to the active window, so it is activated first. A failing QVERIFY here
        // returns from the lambda only, but the failure is still recorded.
        const auto pressQuitKey = [](QWidget* window) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        };
        if (way == "close")
            main->close(); // the user closes the main window
        else if (way == "menu")
            App::instance().programMenu().item("FileQuit")->trigger();
        else if (way == "key in main")
            pressQuitKey(main);
        else
            pressQuitKey(LucyTuningWindow::existing());
        // Exactly two entries, one per probe, each closed once while the main window still
        // existed; the LucyTuning window adds none.
        QCOMPARE(g_closed.size(), 2);
        QVERIFY(g_closed.contains("hidden, main alive"));
        QVERIFY(g_closed.contains("shown, main alive"));
        QVERIFY(App::instance().isQuitting());
        // The main window may be deleted after the call returns, so the check waits for it through
        // the event loop.
        QTRY_VERIFY(!main);
        QVERIFY(!HiddenProbe::existing());
        QVERIFY(!ShownProbe::existing());
        QVERIFY(!LucyTuningWindow::existing());
        // The LucyTuning window must have written its file to the clean preferences folder as it
        // closed.
        QVERIFY(QFile::exists(prefs.folder() + "/" + LucyFile::kFileName));
    }

    void quitProgramIsIdempotent()
    {
        App::instance().start();
        HiddenProbe::ref();
        App::instance().quitProgram();
        App::instance().quitProgram();
        // A second quitProgram() must not close anything again: the hidden probe's close is
        // recorded exactly once.
        QCOMPARE(g_closed, QStringList({"hidden, main alive"}));
    }

    // The Edit items follow the focused text field.
    void editItemsFollowTheFocusedField()
    {
        App::instance();
        ShownProbe& window = ShownProbe::ref();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ProgramMenu& menu = App::instance().programMenu();
        window.field->setFocus();
        // Focus changes pass through the event loop, so the check waits instead of testing at
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), window.field);
        // With the field empty there is nothing to copy or select.
        QVERIFY(!menu.item("EditCopy")->isEnabled());
        QVERIFY(!menu.item("EditSelectAll")->isEnabled());

        QTest::keyClicks(window.field, "A4 440");
        QVERIFY(menu.item("EditSelectAll")->isEnabled());
        QVERIFY(menu.item("EditUndo")->isEnabled());
        menu.item("EditSelectAll")->trigger();
        QVERIFY(menu.item("EditCopy")->isEnabled());
        QVERIFY(menu.item("EditCut")->isEnabled());
        // Cut goes through the system clipboard, so this replaces whatever the clipboard held
        // before the test.
        menu.item("EditCut")->trigger();
        QCOMPARE(window.field->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("A4 440"));
        QVERIFY(menu.item("EditPaste")->isEnabled());
        menu.item("EditPaste")->trigger();
        QCOMPARE(window.field->text(), QStringLiteral("A4 440"));

        // A read-only field with a selection may still be copied from, but Cut and Paste must turn
        // off because they would change its text.
        window.field->setReadOnly(true);
        window.field->selectAll();
        QVERIFY(menu.item("EditCopy")->isEnabled());
        QVERIFY(!menu.item("EditCut")->isEnabled());
        QVERIFY(!menu.item("EditPaste")->isEnabled());
    }
};

// QTEST_MAIN makes a QApplication, which the windows and the clipboard used above need.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
