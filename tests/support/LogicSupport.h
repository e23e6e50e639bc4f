#pragma once
// Helpers shared by the test programs of the logic library, which run without widgets; the window tests
// have them too (support/TestSupport.h).

#include "logic/sound/SampleRate.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// Frequency of a recorded note, counted from its rising zero crossings (good to a few millihertz for
// a whole-second note).
double measuredFrequency(const QByteArray& bigEndianFloats, double sampleRate = Sound::kSampleRate);

// Instrument rows written short, for comparing: the cells joined by "|" with the trailing empty cells
// dropped ("Viola|C3|130.81| "); and back, to a row of 14 cells.
QString joined(QStringList row);
QStringList joined(const QList<QStringList>& rows);
QStringList cells(const QString& pipeJoined);

// Gives the test a fresh, empty preferences folder (a temporary XDG_CONFIG_HOME) for its whole run.
class CleanPreferences {
public:
    CleanPreferences();
    QString folder() const;

private:
    QTemporaryDir m_dir;
};
