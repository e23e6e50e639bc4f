// The tuner's Scala reader: any bytes, read as a scale (.scl) and as a keyboard mapping (.kbm), give either
// a scale and a mapping within their limits or an error naming a line of the input and why; a scale with
// a mapping that fits gives targets that are finite and above 0 (or none for a key left unmapped), and
// the nearest note to any frequency is a note of the range or none. The input is split at its first NUL
// byte: the scale before it, the mapping after it (the whole input is read as both when it has none).
#include "logic/text/SettingsFile.h"
#include "logic/tuner/ScalaFile.h"
#include "logic/tuner/TunerTuning.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
void checkError(const ScalaFile::Error& error, const QStringList& lines)
{
    if (error.why.isEmpty() || error.line < 1 || error.line > std::max<qsizetype>(1, lines.size()))
        std::abort();
}

void checkTargets(const TunerTuning& tuning)
{
    for (int n = TunerTuning::kLowest; n <= TunerTuning::kHighest; ++n) {
        const double target = tuning.targetFrequency(n);
        if (!std::isfinite(target) || target < 0)
            std::abort();
    }
    for (const double heard : {27.5, 440.0, 4186.0, 19000.0}) {
        const TunerTarget note = tuning.nearest(heard);
        if (note.isValid() && (note.semitone < TunerTuning::kLowest || note.semitone > TunerTuning::kHighest
                               || !std::isfinite(note.cents) || !(note.frequency > 0) || note.name.isEmpty()))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QStringList sclLines = SettingsFile::splitLines(split < 0 ? bytes : bytes.left(split));
    const QStringList kbmLines = SettingsFile::splitLines(split < 0 ? bytes : bytes.mid(split + 1));

    ScalaFile::Error error;
    const std::optional<ScalaFile::Scale> scale = ScalaFile::readScale(sclLines, &error);
    if (!scale) {
        checkError(error, sclLines);
    } else {
        if (scale->size() < 1 || scale->size() > ScalaFile::kMaxPitches || !(scale->period() > 0))
            std::abort();
        for (const double cents : scale->cents)
            if (!(std::abs(cents) <= ScalaFile::kMaxCents))
                std::abort();
    }
    error = {};
    const std::optional<ScalaFile::KeyboardMapping> mapping = ScalaFile::readMapping(kbmLines, &error);
    if (!mapping) {
        checkError(error, kbmLines);
    } else if (mapping->size < 0 || mapping->size > ScalaFile::kMaxPitches || mapping->degrees.size() != mapping->size
               || mapping->firstKey < 0 || mapping->lastKey > 127 || mapping->firstKey > mapping->lastKey
               || mapping->middleKey < 0 || mapping->middleKey > 127 || mapping->referenceKey < 0
               || mapping->referenceKey > 127 || !(mapping->referenceFrequency > 0)
               || !(mapping->referenceFrequency <= 100000)) {
        std::abort();
    }
    if (!scale)
        return 0;
    TunerTuning tuning;
    tuning.temperament = Temperament::scala(*scale, std::nullopt, scale->description);
    tuning.key = int(size % 12);
    checkTargets(tuning);
    if (mapping && ScalaFile::fits(*scale, *mapping, nullptr)) {
        tuning.temperament = Temperament::scala(*scale, mapping, scale->description);
        tuning.reference = 380.0 + double(size % 1001) / 10;
        checkTargets(tuning);
    }
    return 0;
}
