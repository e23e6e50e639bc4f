/*
 * Helpers that turn recorded float audio into a measured frequency, give a test a temporary
 * preferences folder, and write instrument rows as pipe-joined strings and back.
 */
#include "support/LogicSupport.h"

#include "support/AudioCapture.h"

#include "logic/instruments/InstrumentRows.h"
#include "logic/text/SettingsFile.h"

#include <QVector>
#include <QtEndian>

double measuredFrequency(const QByteArray& bytes, double sampleRate)
{
    // Each sample takes four bytes, so any one to three trailing bytes are ignored.
    QVector<float> samples(bytes.size() / 4);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromBigEndian<float>(bytes.constData() + 4 * i);
    // The analysis result is multiplied by sampleRate / AudioCapture::kRate; when the two rates
    // are equal the result is used as it is.
    return SoundAnalysis::frequency(samples, 0, samples.size()) * sampleRate / AudioCapture::kRate;
}

CleanPreferences::CleanPreferences()
{
    // m_dir is built before this body runs, so its path already exists when the variable is set.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
}

QString CleanPreferences::folder() const { return SettingsFile::folder(); }

QString joined(QStringList row)
{
    // Only empty cells at the end go; an empty cell in the middle stays, so {"Viola", "", "C3",
    // ""} gives "Viola||C3".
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
