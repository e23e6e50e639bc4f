#pragma once
// What the tuner says in words, apart from its window: the names its Instrument box lists.

#include <QString>
#include <QStringList>

class InstrumentModel;

namespace TunerTexts {

// One name per row of `instruments`, in their order: the row's name, and for a name that more than one
// row has, its lowest and highest string by frequency after it ("Baritone (B1–A3)"). Rows that would
// still read the same are numbered from the second on ("Baritone (B1–A3, 2)").
QStringList instrumentChoices(const InstrumentModel& instruments);

} // namespace TunerTexts
