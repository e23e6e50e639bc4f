/*
 * Reads a tempo map's text into sections and plans bars from it. read() first checks the whole
 * file (its size, NUL bytes, UTF-8, a byte order mark). It then cuts the text into lines, strips
 * comments and blanks, and hands each line to readSection(). readSection() reads bars, meter and
 * tempo, then an optional pattern and volume, or fails with a message naming the line; read() also
 * refuses a label already used. Once all lines are read, m_firstBars holds each section's first
 * bar as a running sum. bar() binary-searches that sum to find a bar's section and asks
 * tempoOfBeat() for each beat's tempo.
 */
#include "logic/metronome/TempoMap.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Bytes = QByteArrayView;

// The only note values a meter may have; any other denominator is refused.
constexpr int kDenominators[] = {1, 2, 4, 8, 16, 32};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

Bytes trimmed(Bytes text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only spaces and tabs count as blanks here; a label is trimmed again as a QString to catch
    // other spaces.
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

// A word as the user wrote it, for a message (a long one cut short).
QString quoted(Bytes word)
{
    constexpr qsizetype kLongest = 40;
    if (word.size() <= kLongest)
        return QStringLiteral("'%1'").arg(QString::fromUtf8(word));
    // word[kLongest] is the first byte left out; while it is a continuation byte (10xxxxxx), the
    // cut moves back to the start of that character. A two-byte character starting at byte 39
    // makes the cut 39.
    qsizetype cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) // not within a character
        --cut;
    return QStringLiteral("'%1…'").arg(QString::fromUtf8(word.first(cut)));
}

// Twelve significant digits in 'g' form print 92.5 as "92.5" rather than a long binary expansion.
QString numberText(double value) { return QString::number(value, 'g', 12); }

// Where the first byte that is not part of well-formed UTF-8 lies (overlong forms, surrogates and code
// points past U+10FFFF are not), or -1.
qsizetype firstInvalidUtf8(Bytes bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        // The second byte's bounds narrow for some lead bytes: E0 needs A0 or more (no overlong
        // form), ED at most 9F (no surrogate), F0 at least 90 (no overlong form), F4 at most 8F
        // (nothing past U+10FFFF). C0, C1 and F5 and up reach the else branch and are refused.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte.
        if (i + more >= size)
            return i;
        if (p[i + 1] < low || p[i + 1] > high)
            return i;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += more + 1;
    }
    return -1;
}

// The line (from 1) that byte `at` is on, counting LF, CR LF and CR as line ends.
int lineOf(Bytes bytes, qsizetype at)
{
    int line = 1;
    for (qsizetype i = 0; i < at; ++i) {
        // A CR counts only when no LF follows it, so CR LF ends one line; this is how read() cuts
        // lines, so the numbers agree.
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Digits with at most one "." among or before them ("120", "92.5", ".5"): no sign, no exponent, no
// locale. Anything else is no number.
std::optional<double> decimal(Bytes word)
{
    // A word longer than 24 bytes is refused before any parsing.
    if (word.isEmpty() || word.size() > 24)
        return std::nullopt;
    int digits = 0;
    int points = 0;
    for (const char c : word) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    // "." alone and "1.2.3" are refused here; from_chars in fixed form then reads what is left.
    if (digits == 0 || points > 1)
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Digits alone; a number too long for 18 digits is read as more than any limit.
std::optional<std::int64_t> whole(Bytes word)
{
    if (word.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Growth stops once the value reaches 10^17, so the last step is at most
        // 999999999999999999 and never overflows; a longer word stays above every limit and is
        // refused by range.
        if (value < 100000000000000000LL)
            value = value * 10 + (c - '0');
    }
    return value;
}

// The line's words into `list` (emptied first; kept from line to line, so it is made once).
void splitWords(Bytes text, std::vector<Bytes>& list)
{
    // The words of the line before are cleared away first.
    list.clear();
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const qsizetype from = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        if (i > from)
            list.push_back(text.sliced(from, i - from));
    }
}

// Unlike splitWords(), empty parts are kept: "120," gives "120" and "", and the empty part then
// fails as a tempo; "3/4/4" gives three parts.
std::vector<Bytes> split(Bytes text, char at)
{
    std::vector<Bytes> parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == at) {
            parts.push_back(text.sliced(from, i - from));
            from = i + 1;
        }
    }
    return parts;
}

bool isPattern(Bytes word)
{
    // An empty word would count as a pattern, but splitWords() never yields one.
    return std::all_of(word.begin(), word.end(), [](char c) { return c == 'X' || c == 'x' || c == '.'; });
}

const QString kTempoForms = QStringLiteral("a number, from-to for a gradual change such as 120-140, or one a beat "
                                           "separated by commas");

// A tempo within the limits, or why not.
std::optional<double> tempoOf(Bytes word, QString* why)
{
    const std::optional<double> value = decimal(word);
    if (!value) {
        *why = QStringLiteral("%1 is not a tempo (%2)").arg(quoted(word), kTempoForms);
        return std::nullopt;
    }
    if (*value < TempoMap::kLeastTempo || *value > TempoMap::kMostTempo) {
        *why = QStringLiteral("a tempo is %1 to %2 quarter notes a minute, not %3")
                   .arg(numberText(TempoMap::kLeastTempo), numberText(TempoMap::kMostTempo), numberText(*value));
        return std::nullopt;
    }
    return value;
}

// Reads one line's section (its comment already gone, not blank); false with `why` when it cannot.
bool readSection(Bytes text, TempoMapSection& section, std::vector<Bytes>& list, QString* why)
{
    // The first colon ends the label; '#' never reaches here, since read() has already cut the
    // comment off.
    const qsizetype colon = text.indexOf(':');
    if (colon >= 0) {
        // Trimmed of any blank, as a label asked for is (a non-breaking space too).
        section.label = QString::fromUtf8(text.first(colon)).trimmed();
        if (section.label.isEmpty()) {
            *why = QStringLiteral("the label before ':' is empty");
            return false;
        }
        text = text.sliced(colon + 1);
    }
    splitWords(text, list);
    if (list.empty()) {
        *why = QStringLiteral("the section %1 has no bars and no tempo").arg(quoted(section.label.toUtf8()));
        return false;
    }
    std::size_t at = 0;

    // Bars.
    const std::optional<std::int64_t> bars = whole(list[at]);
    if (!bars) {
        *why = QStringLiteral("%1 is not a number of bars (a whole number from 1 to %2)").arg(quoted(list[at])).arg(TempoMap::kMostBars);
        // The hint is added only when there is no colon, more words follow and the first word has
        // no digit, as in "Verse 8 4/4 120".
        const bool wordy = std::none_of(list[at].begin(), list[at].end(), [](char c) { return c >= '0' && c <= '9'; });
        if (colon < 0 && list.size() > 1 && wordy)
            *why += QStringLiteral("; a label ends with ':'");
        return false;
    }
    // whole() caps huge numbers, so a very long word lands above kMostBars and gets this message.
    if (*bars < 1 || *bars > TempoMap::kMostBars) {
        *why = QStringLiteral("a section has 1 to %1 bars, not %2").arg(TempoMap::kMostBars).arg(QString::fromUtf8(list[at]));
        return false;
    }
    section.bars = *bars;
    ++at;

    // Meter.
    if (at < list.size() && list[at].contains('/')) {
        const std::vector<Bytes> parts = split(list[at], '/');
        const std::optional<std::int64_t> beats = parts.size() == 2 ? whole(parts[0]) : std::nullopt;
        const std::optional<std::int64_t> denominator = parts.size() == 2 ? whole(parts[1]) : std::nullopt;
        if (!beats || !denominator) {
            *why = QStringLiteral("%1 is not a meter (beats/note value, such as 3/4 or 7/8)").arg(quoted(list[at]));
            return false;
        }
        if (*beats < Rhythm::kFewestBeats || *beats > Rhythm::kMostBeats) {
            *why = QStringLiteral("a bar has %1 to %2 beats, not %3")
                       .arg(Rhythm::kFewestBeats)
                       .arg(Rhythm::kMostBeats)
                       .arg(QString::fromUtf8(parts[0]));
            return false;
        }
        if (std::find(std::begin(kDenominators), std::end(kDenominators), *denominator) == std::end(kDenominators)) {
            *why = QStringLiteral("a meter's note value is 1, 2, 4, 8, 16 or 32, not %1").arg(QString::fromUtf8(parts[1]));
            return false;
        }
        section.beats = int(*beats);
        section.denominator = int(*denominator);
        ++at;
    } else {
        section.beats = 4;
        section.denominator = 4;
    }
    // The rhythm is rebuilt from the meter before any pattern, so a line without a pattern gets
    // the standard levels.
    section.rhythm = Rhythm::standard(section.beats);

    // Tempo.
    if (at >= list.size()) {
        *why = QStringLiteral("the tempo is missing (%1)").arg(kTempoForms);
        return false;
    }
    const Bytes tempoWord = list[at];
    // ',' is checked before '-', so "120-130,140" is read as a list, and its part "120-130" fails
    // as a tempo.
    if (tempoWord.contains(',')) {
        const std::vector<Bytes> parts = split(tempoWord, ',');
        const std::int64_t sectionBeats = section.bars * section.beats;
        // A list is as long as one bar or the whole section: two bars of 3/4 take 3 or 6 tempos.
        if (std::int64_t(parts.size()) != section.beats && std::int64_t(parts.size()) != sectionBeats) {
            *why = section.bars == 1
                       ? QStringLiteral("%1 tempos are given, but the section has %2 beats").arg(parts.size()).arg(section.beats)
                       : QStringLiteral("%1 tempos are given, but the section has %2 beats (%3 a bar)")
                             .arg(parts.size())
                             .arg(sectionBeats)
                             .arg(section.beats);
            return false;
        }
        section.beatTempos.reserve(parts.size());
        for (const Bytes part : parts) {
            const std::optional<double> tempo = tempoOf(part, why);
            if (!tempo)
                return false;
            section.beatTempos.push_back(*tempo);
        }
        section.tempo = section.beatTempos.front();
        section.endTempo = section.beatTempos.back();
    } else if (tempoWord.contains('-')) {
        const std::vector<Bytes> parts = split(tempoWord, '-');
        // Both sides must be numbers before the range check, so "120-" or "a-b" get the
        // gradual-change message, while "0-140" gets the tempo-range message.
        if (parts.size() != 2 || !decimal(parts[0]) || !decimal(parts[1])) {
            *why = QStringLiteral("%1 is not a gradual change (from-to, such as 120-140)").arg(quoted(tempoWord));
            return false;
        }
        const std::optional<double> from = tempoOf(parts[0], why);
        if (!from)
            return false;
        const std::optional<double> to = tempoOf(parts[1], why);
        if (!to)
            return false;
        section.tempo = *from;
        section.endTempo = *to;
    } else {
        const std::optional<double> tempo = tempoOf(tempoWord, why);
        if (!tempo)
            return false;
        section.tempo = section.endTempo = *tempo;
    }
    ++at;

    // Pattern and volume, in that order, each when given.
    bool patternRead = false;
    bool volumeRead = false;
    for (; at < list.size(); ++at) {
        const Bytes word = list[at];
        // Any word after the volume is refused, a pattern included.
        if (volumeRead) {
            *why = QStringLiteral("%1 follows the volume, which ends the line").arg(quoted(word));
            return false;
        }
        // The pattern is tried first: "." is a pattern, silent in a one-beat bar and of the wrong
        // length otherwise.
        if (isPattern(word)) {
            if (patternRead) {
                *why = QStringLiteral("%1 is a second pattern").arg(quoted(word));
                return false;
            }
            if (word.size() != section.beats) {
                *why = QStringLiteral("the pattern %1 has %2 beats, but the bar has %3")
                           .arg(quoted(word))
                           .arg(word.size())
                           .arg(section.beats);
                return false;
            }
            for (int i = 0; i < section.beats; ++i)
                section.rhythm.levels[std::size_t(i)] =
                    word[i] == 'X' ? BeatLevel::Accent : word[i] == 'x' ? BeatLevel::Normal : BeatLevel::Silent;
            patternRead = true;
            continue;
        }
        const std::optional<double> volume = decimal(word);
        if (!volume) {
            *why = QStringLiteral("%1 is neither a pattern (X, x or . for each beat) nor a volume (0 to 1)").arg(quoted(word));
            return false;
        }
        // No lower check is needed, since decimal() reads no sign.
        if (*volume > 1) {
            *why = QStringLiteral("a volume is 0 to 1, not %1").arg(QString::fromUtf8(word));
            return false;
        }
        section.volume = *volume;
        volumeRead = true;
    }
    return true;
}

// The error pointer may be null; then only the empty result tells of the failure.
template <typename T>
std::optional<T> fail(TempoMap::Error* error, int line, const QString& why)
{
    if (error)
        *error = {line, why};
    return std::nullopt;
}

} // namespace

double TempoMapSection::tempoOfBeat(std::int64_t beat) const
{
    if (!beatTempos.empty())
        return beatTempos[std::size_t(std::max<std::int64_t>(beat, 0) % std::int64_t(beatTempos.size()))];
    const std::int64_t last = bars * beats - 1;
    if (last <= 0 || endTempo == tempo)
        return tempo;
    const std::int64_t k = std::clamp<std::int64_t>(beat, 0, last);
    // Two bars of 4/4 at 120-148: last is 7, and beat 3 gets 120 + 28 × 3 / 7 = 132.
    return tempo + (endTempo - tempo) * double(k) / double(last);
}

QString TempoMap::Error::text() const
{
    return line > 0 ? QStringLiteral("Line %1: %2").arg(line).arg(why) : why;
}

std::optional<TempoMap> TempoMap::read(QByteArrayView text, Error* error)
{
    // The checks run from cheapest to dearest, and all of them before any line is cut.
    if (text.size() > kMostBytes)
        return fail<TempoMap>(error, 0, QStringLiteral("The file is larger than 1 MiB: it is not a tempo map."));
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        return fail<TempoMap>(error, 0,
                              QStringLiteral("The file is not text: line %1 holds a NUL byte.").arg(lineOf(text, nul)));
    if (const qsizetype bad = firstInvalidUtf8(text); bad >= 0)
        return fail<TempoMap>(error, 0, QStringLiteral("The file is not UTF-8 text (line %1).").arg(lineOf(text, bad)));
    // The byte order mark is valid UTF-8, so it passes the check above; removing it leaves the
    // line numbers unchanged.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);

    TempoMap map;
    QHash<QString, int> labelLines;
    std::vector<Bytes> list;
    int lineNumber = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        Bytes line = text.sliced(i, end - i);
        ++lineNumber;
        // A CR LF pair is stepped over as one line end; a last line with no end moves i past the
        // text and ends the loop.
        i = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
        // '#' anywhere ends the line, even within a label.
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line = line.first(hash);
        line = trimmed(line);
        if (line.isEmpty())
            continue;
        TempoMapSection section;
        section.line = lineNumber;
        QString why;
        // The word list is reused from line to line; a section that fails ends the whole read.
        if (!readSection(line, section, list, &why))
            return fail<TempoMap>(error, lineNumber, why);
        if (!section.label.isEmpty()) {
            // Labels are compared exactly, after trimming: "Verse" and "verse" are different
            // labels.
            if (const auto seen = labelLines.constFind(section.label); seen != labelLines.cend())
                return fail<TempoMap>(error, lineNumber,
                                      QStringLiteral("the label %1 is already that of line %2")
                                          .arg(quoted(section.label.toUtf8()))
                                          .arg(*seen));
            labelLines.insert(section.label, lineNumber);
        }
        map.m_sections.push_back(std::move(section));
    }
    if (map.m_sections.empty())
        return fail<TempoMap>(error, 0,
                              QStringLiteral("The file holds no section: a tempo map has a line for each, such as "
                                             "'8 4/4 120'."));
    // Sections of 8, 4 and 16 bars give first bars 0, 8 and 12.
    map.m_firstBars.reserve(map.m_sections.size());
    std::int64_t first = 0;
    for (const TempoMapSection& section : map.m_sections) {
        map.m_firstBars.push_back(first);
        first += section.bars;
    }
    return map;
}

std::optional<TempoMap> TempoMap::readFile(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail<TempoMap>(error, 0, QStringLiteral("The tempo map cannot be opened: %1.").arg(file.errorString()));
    // The size is checked before reading; reading one byte more than kMostBytes lets read() refuse
    // a device that grows or never ends.
    if (file.size() > kMostBytes)
        return fail<TempoMap>(error, 0, QStringLiteral("The file is larger than 1 MiB: it is not a tempo map."));
    const QByteArray bytes = file.read(kMostBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail<TempoMap>(error, 0, QStringLiteral("The tempo map cannot be read: %1.").arg(file.errorString()));
    return read(bytes, error);
}

int TempoMap::sectionNamed(QStringView label) const
{
    // Labels are kept trimmed; an unlabelled section has no name to be found by.
    label = label.trimmed();
    if (label.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].label == label)
            return int(i);
    return -1;
}

std::int64_t TempoMap::barCount(int fromSection) const
{
    std::int64_t bars = 0;
    // A negative fromSection counts from the first section; one past the end gives 0.
    for (std::size_t i = std::size_t(std::max(fromSection, 0)); i < m_sections.size(); ++i)
        bars += m_sections[i].bars;
    return bars;
}

PlannedBar TempoMap::bar(std::int64_t n, int fromSection) const
{
    PlannedBar planned;
    // A map with no sections (read() never returns one) plays 120 and starts a run at its first
    // bar only.
    if (m_sections.empty()) {
        planned.setTempo(120);
        planned.startsRun = n <= 0;
        return planned;
    }
    // fromSection is clamped to a section that exists.
    const std::size_t from = std::size_t(std::clamp(fromSection, 0, int(m_sections.size()) - 1));
    const std::int64_t last = m_firstBars.back() + m_sections.back().bars - 1;
    const std::int64_t left = last - m_firstBars[from];
    // n is clamped to the bars from that section to the end: with sections of 8, 4 and 16 bars,
    // from section 1, left is 19, so n = 25 gives bar 27, the map's last.
    const std::int64_t at = m_firstBars[from] + std::clamp<std::int64_t>(n, 0, left);
    // upper_bound finds the first section starting after the bar, and the one before it holds the
    // bar: bar 8 finds 12 (index 2), so section 1.
    const std::size_t index = std::size_t(std::upper_bound(m_firstBars.begin(), m_firstBars.end(), at) - m_firstBars.begin()) - 1;
    const TempoMapSection& section = m_sections[index];
    const std::int64_t barInSection = at - m_firstBars[index];

    planned.rhythm = section.rhythm;
    // The tempo counts quarter notes, so 6/8 multiplies it by 8/4 = 2: 120 plays 240 beats a
    // minute.
    const double toBeats = section.denominator / 4.0;
    const std::int64_t firstBeat = barInSection * section.beats;
    for (int i = 0; i < Rhythm::kMostBeats; ++i)
        planned.beatTempo[std::size_t(i)] = section.tempoOfBeat(firstBeat + std::min(i, section.beats - 1)) * toBeats;
    // Only a section's first bar starts a run, so a gradual change or a list runs from there.
    planned.startsRun = barInSection == 0;
    planned.gain = float(section.volume);
    planned.section = int(index);
    planned.barInSection = barInSection;
    return planned;
}
