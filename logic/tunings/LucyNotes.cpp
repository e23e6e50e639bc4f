/*
 * Lists one octave of fixed LucyTuning items and reads a frequency back from any item.
 */
#include "logic/tunings/LucyNotes.h"

#include "logic/text/TextNumbers.h"

namespace LucyNotes {

const QStringList& items()
{
    // Whole tone L = 1200/2π cents, diatonic semitone s = (1200 − 5L)/2, a sharp or flat L − s.
    static const QStringList list = {
        QStringLiteral("A  - 440.00"), QStringLiteral("A# - 457.75"), QStringLiteral("Bb - 472.27"),
        QStringLiteral("B  - 491.32"), QStringLiteral("Cb - 506.91"), QStringLiteral("B# - 511.13"),
        QStringLiteral("C  - 527.35"), QStringLiteral("C# - 548.62"), QStringLiteral("Db - 566.03"),
        QStringLiteral("D  - 588.86"), QStringLiteral("D# - 612.61"), QStringLiteral("Eb - 632.05"),
        QStringLiteral("E  - 657.54"), QStringLiteral("Fb - 678.41"), QStringLiteral("E# - 684.06"),
        QStringLiteral("F  - 705.77"), QStringLiteral("F# - 734.23"), QStringLiteral("Gb - 757.53"),
        QStringLiteral("G  - 788.08"), QStringLiteral("G# - 819.87"), QStringLiteral("Ab - 845.89"),
    };
    return list;
}

// Every item holds exactly six characters of frequency at its end: "Bb - 472.27" reads "472.27".
// An item of another width would lose digits or take part of the separator.
double frequency(const QString& item) { return numericValue(QStringView(item).right(6)); }

} // namespace LucyNotes
