#include "support/TestSupport.h"

#include "app/App.h"
#include "app/AppWindow.h"
#include "app/Module1.h"
#include "platform/Platform.h"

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
    // Deleting a window also deletes top-level widgets it owns (a combo box's popup), so hold them
    // by guarded pointers.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : QApplication::topLevelWidgets())
        widgets.append(widget);
    for (const QPointer<QWidget>& widget : widgets) {
        if (auto* window = qobject_cast<AppWindow*>(widget.data())) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window;
        }
    }
    App::destroy();
    Module1::resetAll();
}
