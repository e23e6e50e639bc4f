#include "support/TestSupport.h"

#include "app/App.h"
#include "app/AppWindow.h"
#include "app/Module1.h"
#include "platform/Platform.h"
#include "tunings/prefModule.h"

#include <QApplication>
#include <QPointer>
#include <QtEndian>

#include <cstdlib>

double measuredFrequency(const QByteArray& bytes, double sampleRate)
{
    const qsizetype n = bytes.size() / 4;
    auto sample = [&](qsizetype i) { return qFromBigEndian<float>(bytes.constData() + 4 * i); };
    double first = -1, last = -1;
    int crossings = 0;
    for (qsizetype i = 1; i < n; ++i) {
        const float a = sample(i - 1), b = sample(i);
        if (a < 0 && b >= 0) {
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

CleanPreferences::CleanPreferences()
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
}

QString CleanPreferences::folder() const { return Platform::preferencesFolder(); }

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
    App::destroy();
    Module1::resetAll();
    prefModule::gDirectives.clear();
}
