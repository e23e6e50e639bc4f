#include "support/TestSupport.h"

#include "support/AudioCapture.h"

#include "app/App.h"
#include "app/AppWindow.h"
#include "app/Module1.h"
#include "instruments/InstrumentModel.h"
#include "platform/Platform.h"
#include "platform/SettingsFile.h"
#include "tunings/prefModule.h"

#include <QApplication>
#include <QPointer>
#include <QtEndian>

#include <cstdlib>

double measuredFrequency(const QByteArray& bytes, double sampleRate)
{
    QVector<float> samples(bytes.size() / 4);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromBigEndian<float>(bytes.constData() + 4 * i);
    return SoundAnalysis::frequency(samples, 0, samples.size()) * sampleRate / AudioCapture::kRate;
}

CleanPreferences::CleanPreferences()
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
}

QString CleanPreferences::folder() const { return Platform::preferencesFolder(); }

QString joined(QStringList row)
{
    while (!row.isEmpty() && row.last().isEmpty())
        row.removeLast();
    return row.join(u'|');
}

QStringList joined(const QList<QStringList>& rows)
{
    QStringList result;
    for (const QStringList& row : rows)
        result << joined(row);
    return result;
}

QStringList cells(const QString& pipeJoined) { return InstrumentRows::withAllCells(pipeJoined.split(u'|')); }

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
    InstrumentModel::instance().setRows({});
    Module1::resetAll();
    prefModule::gDirectives.clear();
    SettingsFile::resetSaveFailureReport();
}
