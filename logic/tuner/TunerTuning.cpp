/*
 * Finds the note whose target under the temperament lies nearest a heard frequency, and reads key
 * names a user types. nearest walks every note from kLowest to kHighest and asks targetFrequency
 * for each. In the same pass it keeps the two lowest and two highest targets, which bound the
 * range at both edges.
 */
#include "logic/tuner/TunerTuning.h"

#include <cmath>

TunerTarget TunerTuning::nearest(double frequency) const
{
    TunerTarget best;
    if (!(frequency > 0) || !std::isfinite(frequency))
        return best;
    double bestTarget = 0;
    // Zero means none found yet; targets that are not above 0 Hz are skipped, so a real target
    // never equals it.
    double lowest = 0, nextLowest = 0, highest = 0, nextHighest = 0; // targets at the edges, Hz
    for (int semitone = kLowest; semitone <= kHighest; ++semitone) {
        const double target = targetFrequency(semitone);
        if (!(target > 0) || !std::isfinite(target))
            continue;
        if (lowest == 0 || target < lowest) {
            nextLowest = lowest;
            lowest = target;
        } else if (nextLowest == 0 || target < nextLowest) {
            nextLowest = target;
        }
        if (target > highest) {
            nextHighest = highest;
            highest = target;
        } else if (target > nextHighest) {
            nextHighest = target;
        }
        // Positive cents are sharp of the target: 445 Hz against 440 Hz gives about +19.6 cents.
        const double cents = 1200.0 * std::log2(frequency / target);
        const double distance = std::abs(cents);
        const double bestDistance = std::abs(best.cents);
        // Half-way (within rounding) goes to the higher target.
        if (!best.isValid() || distance < bestDistance - 1e-9
            || (distance <= bestDistance + 1e-9 && target > bestTarget)) {
            best.semitone = semitone;
            best.cents = cents;
            bestTarget = target;
        }
    }
    if (!best.isValid())
        return best;
    // Beyond the outer notes: only within half the step to the neighbour (50 cents when there is none).
    const auto halfStep = [](double a, double b) { return b > 0 ? std::abs(1200.0 * std::log2(a / b)) / 2 : 50.0; };
    // The lowest note keeps a frequency down to exactly half the step below it. The highest loses
    // one from exactly half the step above, as the half-way rule gives. With a neighbour 100 cents
    // away, 51 cents below the lowest target gives none.
    if ((bestTarget == lowest && best.cents < -halfStep(lowest, nextLowest) - 1e-9)
        || (bestTarget == highest && best.cents >= halfStep(highest, nextHighest) - 1e-9))
        return TunerTarget{};
    best.frequency = bestTarget;
    best.name = writtenName(best.semitone);
    // The semitone is passed as its own written note, so the transposition plays no part.
    best.soundingName = temperament.noteName(best.semitone, best.semitone, key);
    return best;
}

QStringList TunerTuning::keyNames()
{
    return {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
}

std::optional<int> TunerTuning::keyNamed(QStringView text)
{
    QString name = text.trimmed().toString();
    name.replace(QChar(0x266D), QLatin1Char('b')).replace(QChar(0x266F), QLatin1Char('#'));
    const QStringList names = keyNames();
    for (int k = 0; k < names.size(); ++k)
        if (name.compare(names[k], Qt::CaseInsensitive) == 0)
            return k;
    if (name.isEmpty() || name.size() > 2)
        return std::nullopt;
    // A letter's index here is its pitch class (C 0, E 4, F 5, B 11). The spaces stand for the
    // black keys, which is why a leading space is refused.
    static const QString letters = QStringLiteral("C D EF G A B");
    const int letter = int(letters.indexOf(name[0].toUpper()));
    if (letter < 0 || name[0] == u' ')
        return std::nullopt;
    if (name.size() == 1)
        return letter;
    // The second character must be exactly '#' or a lower-case 'b': "E#" gives 5, "Cb" gives (0 +
    // 11) % 12 = 11.
    if (name[1] == u'#')
        return (letter + 1) % 12;
    if (name[1] == u'b')
        return (letter + 11) % 12;
    return std::nullopt;
}
