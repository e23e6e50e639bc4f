#include "frame/ProgramMenu.h"

#include "frame/MenuBarRows.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

ProgramMenu::ProgramMenu(QObject* parent) : QObject(parent)
{
    m_menus = {
        {"FileMenu", "&File", {"FilePageSetup", "FilePrintHelp", "FileSeparator", "FileQuit"}},
        {"EditMenu", "&Edit",
         {"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste", "EditClear", "UntitledMenu0", "EditSelectAll"}},
        {"InstrumentDataMenu", "Instrument Data", {"InstrumentDataShow"}},
        {"LucyTuningMenu", "LucyTuning", {"LucyTuningShowLucyTuningWindow"}},
        {"OffsetbyCentsMenu", "Offset by Cents", {"OffsetbyCentsShowOffsetbyCentsWindow"}},
        {"CheckForUpdateMenu", "Check For Update", {"CheckForUpdateCheckNow"}},
        {"HelpMenu", "Orvanta Help", {"HelpShow", "OrvantaHelpAbout"}},
        {"TunerMenu", "Tuner", {"TunerShowTuner"}},
        {"MetronomeMenu", "Metronome",
         {"MetronomeRhythmAndSound", "MetronomePractice", "MetronomeOpenTempoMap", "MetronomePresets",
          "MetronomePreviousPreset", "MetronomeNextPreset"}},
    };
    addLinkItems();
    add("FilePageSetup", "Page Setup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    add("FilePrintHelp", "Print Help", QKeySequence::Print);
    add("FileSeparator", QString(), {})->setSeparator(true);
    // Quit closes every window in order, as closing the main window does. Its key is the desktop's (Ctrl+Q;
    // themes with a Windows key scheme, the off-screen one among them, name none, and Ctrl+Q it is then)
    // and works in every window of the program, those without a menu bar too, unless a dialog waits for
    // an answer.
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    QAction* quit = add("FileQuit", "Quit", quitKeys.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quitKeys.first());
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    add("EditUndo", "&Undo", QKeySequence::Undo);
    // Separators carry no caption: the style would draw it beside the line.
    add("UntitledMenu1", QString(), {})->setSeparator(true);
    add("EditCut", "Cu&t", QKeySequence::Cut);
    add("EditCopy", "&Copy", QKeySequence::Copy);
    add("EditPaste", "&Paste", QKeySequence::Paste);
    add("EditClear", "&Delete", {});
    add("UntitledMenu0", QString(), {})->setSeparator(true);
    add("EditSelectAll", "Select &All", QKeySequence::SelectAll);
    add("InstrumentDataShow", "Show Data", {});
    add("LucyTuningShowLucyTuningWindow", "Show LucyTuning Window", {});
    add("OffsetbyCentsShowOffsetbyCentsWindow", "Show Offset by Cents Window", {});
    add("CheckForUpdateCheckNow", "Check Now", {});
    add("HelpShow", "Show Help", {});
    add("OrvantaHelpAbout", "About...", {})->setMenuRole(QAction::AboutRole);
    add("TunerShowTuner", "Show Tuner", QKeySequence(Qt::CTRL | Qt::Key_T));
    add("MetronomeRhythmAndSound", QStringLiteral("Rhythm and Sound\u2026"), QKeySequence(Qt::CTRL | Qt::Key_R));
    add("MetronomePractice", QStringLiteral("Practice\u2026"), {});
    add("MetronomeOpenTempoMap", QStringLiteral("Open Tempo Map\u2026"), {});
    add("MetronomePresets", QStringLiteral("Presets and Set Lists\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // Stepping through the set list works in every window, those without a menu bar too: on stage the
    // window in front may be any. The main window's Page Up and Down (without Ctrl) stay its own.
    add("MetronomePreviousPreset", QStringLiteral("Previous Preset"), QKeySequence(Qt::CTRL | Qt::Key_PageUp))
        ->setShortcutContext(Qt::ApplicationShortcut);
    add("MetronomeNextPreset", QStringLiteral("Next Preset"), QKeySequence(Qt::CTRL | Qt::Key_PageDown))
        ->setShortcutContext(Qt::ApplicationShortcut);
}

void ProgramMenu::addLinkItems()
{
    // Playing together: the shared session's switch, and whether Start and Stop are shared with it (which
    // means something only while the session is on). The program sets them from the user's choice.
    for (Menu& menu : m_menus) {
        if (menu.name == u"MetronomeMenu")
            menu.items << QStringLiteral("MetronomeLinkSeparator") << QStringLiteral("MetronomeLink")
                       << QStringLiteral("MetronomeLinkStartStopSync");
    }
    add("MetronomeLinkSeparator", QString(), {})->setSeparator(true);
    QAction* link = add("MetronomeLink", QStringLiteral("Link"), {});
    link->setCheckable(true);
    link->setToolTip(QStringLiteral("Play in time with other programs and devices on the local network"));
    QAction* sync = add("MetronomeLinkStartStopSync", QStringLiteral("Start/Stop Sync"), {});
    sync->setCheckable(true);
    sync->setEnabled(false);
}

QAction* ProgramMenu::add(const char* name, const QString& caption, const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    m_items.insert(action->objectName(), action);
    return action;
}

void ProgramMenu::installOn(QMainWindow* window)
{
    // A window narrower than its menus shows them in more than one row.
    auto* bar = new MenuBarRows(window);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    for (const Menu& menu : m_menus) {
        auto* m = new QMenu(menu.caption, bar);
        m->setObjectName(menu.name);
        for (const QString& name : menu.items)
            m->addAction(m_items.value(name));
        bar->appendMenu(m);
    }
    window->setMenuBar(bar);
}
