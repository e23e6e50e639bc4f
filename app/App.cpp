#include "app/App.h"

#include "app/AppWindow.h"
#include "app/EditActions.h"
#include "app/MenuBar1.h"
#include "help/AboutBox.h"
#include "help/Help.h"
#include "help/HelpPrinting.h"
#include "help/selfTest.h"
#include "instruments/InstrumentData.h"
#include "mainwindow/Window1.h"
#include "tunings/LucyTune.h"
#include "tunings/OffsetByCents.h"
#include "tuner/TunerWindow.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

namespace {
App* g_app = nullptr;

// Brings a window forward, creating it when it does not exist.
template <typename T>
void showWindow()
{
    T& window = T::ref();
    window.show();
    window.raise();
    window.activateWindow();
}
} // namespace

App& App::instance()
{
    if (!g_app)
        g_app = new App;
    return *g_app;
}

void App::destroy()
{
    delete g_app;
    g_app = nullptr;
}

App::App() : m_menuBar(new MenuBar1(this)), m_edit(new EditActions(*m_menuBar, this))
{
    setObjectName(QStringLiteral("App"));
    bindHandlers();
    if (qApp) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, &App::quitProgram);
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { quitProgram(); });
    }
}

App::~App() = default;

void App::bindHandlers()
{
    const struct {
        const char* item;
        void (App::*handler)();
    } routes[] = {
        {"HelpShow", &App::_HelpShow_Action},
        {"CheckForUpdateCheckNow", &App::_CheckForUpdateCheckNow_Action},
        {"InstrumentDataShow", &App::_InstrumentDataShow_Action},
        {"OrvantaHelpAbout", &App::_OrvantaHelpAbout_Action},
        {"FilePageSetup", &App::_FilePageSetup_Action},
        {"FilePrintHelp", &App::_FilePrintHelp_Action},
        {"OffsetbyCentsShowOffsetbyCentsWindow", &App::_OffsetbyCentsShowOffsetbyCentsWindow_Action},
        {"LucyTuningShowLucyTuningWindow", &App::_LucyTuningShowLucyTuningWindow_Action},
        {"TunerShowTuner", &App::_TunerShowTuner_Action},
    };
    for (const auto& route : routes)
        connect(m_menuBar->item(QString::fromLatin1(route.item)), &QAction::triggered, this, route.handler);
}

void App::start()
{
    Window1::ref();
    Event_Open();
}

void App::Event_Open()
{
    InstrumentData& editor = InstrumentData::ref();
    editor.setTop(-1000);
    editor.show();
    editor.TransferInstrumentData();
    editor.hide();
}

void App::Event_Close() { quitProgram(); }

void App::quitProgram()
{
    if (m_quitting)
        return;
    m_quitting = true;
    QPointer<Window1> main = Window1::existing();
    // Every other window first, hidden ones too; closing one may close or open no other.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        QPointer<AppWindow> window = qobject_cast<AppWindow*>(widget);
        if (window && window != main)
            window->close();
    }
    if (main)
        main->close();
    QCoreApplication::quit();
}

void App::_FilePageSetup_Action() { HelpPrinting::pageSetup(*this); }
void App::_FilePrintHelp_Action() { HelpPrinting::printHelp(*this); }

void App::_InstrumentDataShow_Action()
{
    InstrumentData& editor = InstrumentData::ref();
    editor.setTop(70);
    editor.show();
    editor.raise();
    editor.activateWindow();
}

void App::_LucyTuningShowLucyTuningWindow_Action() { showWindow<LucyTune>(); }
void App::_OffsetbyCentsShowOffsetbyCentsWindow_Action() { showWindow<OffsetByCents>(); }
void App::_CheckForUpdateCheckNow_Action() { showWindow<selfTest>(); }
void App::_HelpShow_Action() { showWindow<Help>(); }
void App::_OrvantaHelpAbout_Action() { showWindow<AboutBox>(); }
void App::_TunerShowTuner_Action() { showWindow<TunerWindow>(); }
