/*
 * Resets the program's global state between tests and records accessibility events. resetProgram
 * deletes the windows, App, the rows, the directives and the save-failure report in turn. A
 * RecordedAnnouncements hooks itself in as the announcer through one file-level pointer, so only
 * the newest one records, and it copies every event it receives into its own list.
 */
#include "support/TestSupport.h"

#include "app/App.h"
#include "frame/AppWindow.h"
#include "logic/instruments/InstrumentModel.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "platform/SaveFailureReport.h"
#include "logic/text/SettingsFile.h"
#include "tunings/LucyFile.h"

#include <QApplication>
#include <QPointer>

#include <cstdlib>


void resetProgram()
{
    // Windows closed a moment ago are deleted first; deleting a window deletes the pop-ups it owns,
    // which are top-level widgets too, hence the guarded list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<AppWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<AppWindow*>(widget))
            windows << window;
    for (const QPointer<AppWindow>& window : windows)
        delete window.data();
    // App goes only after its windows are deleted.
    App::destroy();
    InstrumentModel::instance().setRows({});
    LucyFile::gDirectives.clear();
    SaveFailureReport::reset();
}

namespace {
// Only one recorder at a time; a newer one replaces an older one here.
RecordedAnnouncements* g_recording = nullptr;

void recordAnnouncement(QAccessibleEvent& event)
{
    if (!g_recording)
        return;
    // A value change is copied with its value; any other event keeps only its object and type.
    // Each copy is owned by events.
    if (event.type() == QAccessible::ValueChanged)
        g_recording->events.append(
            new QAccessibleValueChangeEvent(event.object(), static_cast<QAccessibleValueChangeEvent&>(event).value()));
    else
        g_recording->events.append(new QAccessibleEvent(event.object(), event.type()));
}
} // namespace

RecordedAnnouncements::RecordedAnnouncements()
{
    g_recording = this;
    setAccessibleAnnouncer(&recordAnnouncement);
}

void RecordedAnnouncements::stop()
{
    // An older recorder that stops never unhooks a newer one that took over.
    if (g_recording == this) {
        setAccessibleAnnouncer(nullptr);
        g_recording = nullptr;
    }
}

RecordedAnnouncements::~RecordedAnnouncements()
{
    stop();
    // The recorder owns its copied events and deletes them here.
    qDeleteAll(events);
}
