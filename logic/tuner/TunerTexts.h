#pragma once
// What the tuner says in words, apart from its window: the names its Instrument box lists, and its
// meter's reading as a screen reader speaks it.

#include <QString>
#include <QStringList>

class InstrumentModel;

namespace TunerTexts {

// One name per row of `instruments`, in their order: the row's name, and for a name that more than one
// row has, its lowest and highest string by frequency after it ("Baritone (B1–A3)"). Rows that would
// still read the same are numbered from the second on ("Baritone (B1–A3, 2)").
QStringList instrumentChoices(const InstrumentModel& instruments);

// The meter's reading, whole cents from `note`: "A4, in tune", "A4, 3 cents sharp", "E2, 1 cent flat";
// ", in tune" follows when `inTune` though a cent or two off; " (faded)" when the note has ended and the
// reading is the last one heard. Without a note name, only how far off it is ("3 cents sharp").
QString meterReading(const QString& note, double cents, bool inTune, bool stale);
// The meter with no reading.
QString meterWithoutReading();

} // namespace TunerTexts
