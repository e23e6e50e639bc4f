/*
 * Holds presets and set lists in memory, writes them all to one text file after each change, and
 * reads them back at start or on import. The file is made of headings, "[preset NAME]" or "[set
 * list NAME]", each followed by its lines. A preset's lines are its tempo plus the rhythm and
 * practice settings, which RhythmChoice and PracticeChoice read and write. Every edit ends in
 * changedNow, which holds the position in range, saves and emits. A chosen set list, or all
 * presets, and a position in it drive step, and when the file could not be read whole at start,
 * the first save copies it aside first.
 */
#include "logic/metronome/PresetLibrary.h"

#include "logic/text/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// headingOf matches the heading words without regard to case; "tempo" is read here, not by either
// choice.
const QString kPresetHeading = QStringLiteral("preset");
const QString kSetListHeading = QStringLiteral("set list");
const QString kTempo = QStringLiteral("tempo");

// The key of a "key=value" line; empty when it has none.
QString keyOf(const QString& line)
{
    // equals > 0 refuses a line that starts with '=', which then has no key; "a = b" gives the key
    // "a".
    const qsizetype equals = line.indexOf(u'=');
    return equals > 0 ? line.left(equals).trimmed() : QString();
}

void addKeys(QSet<QString>& keys, const QStringList& lines)
{
    for (const QString& line : lines)
        if (const QString key = keyOf(line); !key.isEmpty())
            keys.insert(key);
}

// A tempo written plainly, within the metronome's range.
std::optional<int> tempoValue(const QString& text)
{
    // Only one to three plain digits pass, so "+90", "9 0" and "1000" are refused before toInt;
    // the range check follows.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const int bpm = t.toInt();
    if (bpm < Preset::kSlowest || bpm > Preset::kFastest)
        return std::nullopt;
    return bpm;
}

// "[preset NAME]" or "[set list NAME]": the kind's word and the name after it.
bool headingOf(const QString& inner, const QString& kind, QString* name)
{
    // The kind must be followed by whitespace: "presets X" and a bare "preset" are not headings,
    // while "Preset  Song" gives the name "Song".
    if (!inner.startsWith(kind, Qt::CaseInsensitive) || inner.size() <= kind.size() || !inner.at(kind.size()).isSpace())
        return false;
    *name = inner.mid(kind.size()).trimmed();
    return true;
}
} // namespace

QString PresetLibrary::Problem::text() const { return QStringLiteral("Line %1: %2").arg(line).arg(reason); }

QStringList PresetLibrary::lines(const Contents& contents)
{
    // These are comment lines; parse skips every line that starts with '#'.
    QStringList out{QStringLiteral("# Orvanta presets and set lists"),
                    QStringLiteral("# [preset NAME] and its settings; [set list NAME] and its presets, one a line.")};
    for (const Preset& preset : contents.presets) {
        // An empty line goes before each heading; parse skips empty lines.
        out << QString() << QStringLiteral("[%1 %2]").arg(kPresetHeading, preset.name);
        out << kTempo + u'=' + QString::number(preset.tempo);
        out << RhythmChoice::lines(preset.rhythm);
        // The whole body goes under one heading, and parse later hands that same body to both
        // readers.
        out << PracticeChoice::lines(preset.practice);
    }
    for (const SetList& list : contents.setLists) {
        out << QString() << QStringLiteral("[%1 %2]").arg(kSetListHeading, list.name);
        out << list.presets;
    }
    return out;
}

PresetLibrary::Parsed PresetLibrary::parse(const QStringList& lines)
{
    Parsed parsed;
    // Skipped marks the lines under a heading that could not be read: they are dropped without
    // further problems.
    enum class In { Nothing, Preset, SetList, Skipped } in = In::Nothing;
    Preset preset;
    QStringList body;        // the preset's lines after its tempo
    QList<int> bodyNumbers;  // their line numbers
    SetList list;
    QStringList presetNames, setListNames;
    const auto problem = [&parsed](int line, const QString& reason) { parsed.problems.append({line, reason}); };

    // finish closes the block being read. It runs at each heading and once after the last line, so
    // a block is added only when something ends it.
    const auto finish = [&] {
        if (in == In::Preset) {
            preset.rhythm = RhythmChoice::parse(body);
            preset.practice = PracticeChoice::parse(body);
            // A key neither reader knows is a line that could not be read.
            QSet<QString> known;
            // The known keys are gathered from what the writers produce, both with defaults and
            // with the values just read, so a key written only for some values still counts as
            // known.
            addKeys(known, RhythmChoice::lines(RhythmChoice::Settings()));
            addKeys(known, RhythmChoice::lines(preset.rhythm));
            addKeys(known, PracticeChoice::lines(PracticeChoice::Settings()));
            addKeys(known, PracticeChoice::lines(preset.practice));
            // Unknown keys are reported, but the preset is still added with what could be read.
            for (int i = 0; i < body.size(); ++i)
                if (!known.contains(keyOf(body[i])))
                    problem(bodyNumbers[i], QStringLiteral("\"%1\" is not a setting of a preset.").arg(keyOf(body[i])));
            // A name repeated in the file gets a numbered one: a second "Song" becomes "Song (2)".
            preset.name = freeName(preset.name, presetNames);
            presetNames << preset.name;
            parsed.contents.presets << preset;
        } else if (in == In::SetList) {
            list.name = freeName(list.name, setListNames);
            setListNames << list.name;
            parsed.contents.setLists << list;
        }
        in = In::Nothing;
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        // Lines are trimmed, so indentation is allowed; number counts from 1 for the problems.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // The block before is finished before this heading is checked, so it is kept even when
            // the heading is bad.
            finish();
            in = In::Skipped; // the lines under a heading that cannot be read go with it
            if (!line.endsWith(u']')) {
                problem(number, QStringLiteral("A heading must end with \"]\"."));
                continue;
            }
            // mid drops the brackets: "[preset A]" gives "preset A".
            const QString inner = line.mid(1, line.size() - 2).trimmed();
            QString name;
            const bool isPreset = headingOf(inner, kPresetHeading, &name);
            if (!isPreset && !headingOf(inner, kSetListHeading, &name)) {
                problem(number, QStringLiteral("A heading is \"[preset NAME]\" or \"[set list NAME]\"."));
                continue;
            }
            if (const QString why = nameProblem(name); !why.isEmpty()) {
                problem(number, why);
                continue;
            }
            if (isPreset) {
                in = In::Preset;
                preset = Preset();
                preset.name = name;
                body.clear();
                bodyNumbers.clear();
            } else {
                in = In::SetList;
                list = SetList{name, {}};
            }
            continue;
        }
        switch (in) {
        case In::Nothing:
            problem(number, QStringLiteral("This line belongs to no preset or set list."));
            break;
        case In::Skipped:
            break;
        case In::Preset:
            if (keyOf(line).isEmpty()) {
                problem(number, QStringLiteral("A preset's line is a setting: \"name=value\"."));
            } else if (keyOf(line) == kTempo) {
                // The tempo is the text after the first '='. A bad tempo is reported, and the
                // preset keeps its default.
                if (const std::optional<int> bpm = tempoValue(line.mid(line.indexOf(u'=') + 1)))
                    preset.tempo = *bpm;
                else
                    problem(number, QStringLiteral("The tempo must be a whole number from %1 to %2.")
                                        .arg(Preset::kSlowest)
                                        .arg(Preset::kFastest));
            } else {
                // Every other setting waits for finish, which reads them all together and keeps
                // their line numbers for problems.
                body << line;
                bodyNumbers << number;
            }
            break;
        case In::SetList:
            // Each line of a set list is a preset name; it need not name an existing preset, and
            // positionText marks entries that do not.
            if (const QString why = nameProblem(line); !why.isEmpty())
                problem(number, why);
            else
                list.presets << line;
            break;
        }
    }
    // The last block has no heading after it to close it.
    finish();
    return parsed;
}

QString PresetLibrary::nameProblem(const QString& name)
{
    const QString n = name.trimmed();
    // "" and "   " are both empty here; a name starting with "[" would be read back as a heading
    // and one starting with "#" as a comment.
    if (n.isEmpty())
        return QStringLiteral("A name cannot be empty.");
    if (n.size() > kLongestName)
        return QStringLiteral("A name has at most %1 characters.").arg(kLongestName);
    // Control characters and Unicode line or paragraph separators would break the name's single
    // line in the file.
    if (std::any_of(n.begin(), n.end(), [](QChar c) { return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }))
        return QStringLiteral("A name is one line of text.");
    if (n.startsWith(u'[') || n.startsWith(u'#'))
        return QStringLiteral("A name cannot start with \"[\" or \"#\".");
    return {};
}

QString PresetLibrary::freeName(const QString& wanted, const QStringList& taken)
{
    if (!taken.contains(wanted))
        return wanted;
    // "Song" taken with "Song (2)" also taken gives "Song (3)". The loop ends because n climbs
    // past every name taken.
    for (int n = 2;; ++n) {
        // The number goes after as much of the name as leaves it within the longest a name may be, so the
        // name is read back as it was written.
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString name = wanted.left(kLongestName - suffix.size()).trimmed() + suffix;
        if (!taken.contains(name))
            return name;
    }
}

PresetLibrary::PresetLibrary(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    // A missing file gives an empty library with nothing to keep. A failed read keeps the reason,
    // and the first save copies the file aside before writing.
    if (read.status == SettingsFile::ReadResult::Failed) {
        m_readProblem = read.error;
        m_keepOriginal = true;
    } else if (read.status == SettingsFile::ReadResult::Read) {
        const Parsed parsed = parse(read.lines);
        m_contents = parsed.contents;
        // What could be read is kept, but the file is marked to be copied before it is written
        // over. Only the first problem is told, with a count of the rest: three problems give
        // "Line N: … (and 2 more lines)".
        if (!parsed.problems.isEmpty()) {
            m_readProblem = parsed.problems.first().text();
            if (parsed.problems.size() > 1)
                m_readProblem += QStringLiteral(" (and %1 more lines)").arg(parsed.problems.size() - 1);
            m_keepOriginal = true;
        }
    }
}

QString PresetLibrary::defaultPath() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

QStringList PresetLibrary::presetNames() const
{
    QStringList names;
    for (const Preset& p : m_contents.presets)
        names << p.name;
    return names;
}

QStringList PresetLibrary::setListNames() const
{
    QStringList names;
    for (const SetList& l : m_contents.setLists)
        names << l.name;
    return names;
}

// Names match exactly; an absent name gives -1.
int PresetLibrary::presetIndex(const QString& name) const { return int(presetNames().indexOf(name)); }
int PresetLibrary::setListIndex(const QString& name) const { return int(setListNames().indexOf(name)); }

const Preset* PresetLibrary::preset(const QString& name) const
{
    const int i = presetIndex(name);
    // The pointer points into m_contents, so any later edit of the presets may move or remove what
    // it points at.
    return i < 0 ? nullptr : &m_contents.presets[i];
}

const SetList* PresetLibrary::setList(const QString& name) const
{
    const int i = setListIndex(name);
    return i < 0 ? nullptr : &m_contents.setLists[i];
}

bool PresetLibrary::savePreset(const Preset& preset)
{
    Preset p = preset;
    p.name = p.name.trimmed();
    if (!nameProblem(p.name).isEmpty())
        return false;
    // The tempo is clamped rather than refused. A preset equal to the one held returns true
    // without writing.
    p.tempo = std::clamp(p.tempo, Preset::kSlowest, Preset::kFastest);
    if (const int i = presetIndex(p.name); i >= 0) {
        if (m_contents.presets[i] == p)
            return true;
        m_contents.presets[i] = p;
    } else {
        m_contents.presets << p;
    }
    changedNow();
    return true;
}

bool PresetLibrary::renamePreset(const QString& from, const QString& to)
{
    const QString name = to.trimmed();
    const int i = presetIndex(from);
    // Renaming to the same name succeeds and changes nothing; taking another preset's name is
    // refused.
    if (i < 0 || !nameProblem(name).isEmpty() || (name != from && presetIndex(name) >= 0))
        return false;
    if (name == from)
        return true;
    m_contents.presets[i].name = name;
    // Set lists follow the new name, so their entries still point at the preset.
    for (SetList& list : m_contents.setLists)
        std::replace(list.presets.begin(), list.presets.end(), from, name);
    changedNow();
    return true;
}

bool PresetLibrary::removePreset(const QString& name)
{
    const int i = presetIndex(name);
    if (i < 0)
        return false;
    m_contents.presets.removeAt(i);
    // Entries naming the removed preset are taken out of every set list.
    for (SetList& list : m_contents.setLists)
        list.presets.removeAll(name);
    changedNow();
    return true;
}

bool PresetLibrary::addSetList(const QString& name)
{
    const QString n = name.trimmed();
    if (!nameProblem(n).isEmpty() || setListIndex(n) >= 0)
        return false;
    m_contents.setLists << SetList{n, {}};
    changedNow();
    return true;
}

bool PresetLibrary::removeSetList(const QString& name)
{
    const int i = setListIndex(name);
    if (i < 0)
        return false;
    m_contents.setLists.removeAt(i);
    // With the chosen list gone, the sequence falls back to all presets, with no position.
    if (m_chosen == name) {
        m_chosen.clear();
        m_position = -1;
    }
    changedNow();
    return true;
}

bool PresetLibrary::setSetListPresets(const QString& name, const QStringList& presets)
{
    const int i = setListIndex(name);
    // Each entry is checked only as a name; it need not name a preset that exists.
    if (i < 0 || std::any_of(presets.begin(), presets.end(), [](const QString& p) { return !nameProblem(p).isEmpty(); }))
        return false;
    if (m_contents.setLists[i].presets == presets)
        return true;
    m_contents.setLists[i].presets = presets;
    changedNow();
    return true;
}

bool PresetLibrary::importFile(const QString& path, QString* error, QStringList* added)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    if (read.status == SettingsFile::ReadResult::Missing)
        return fail(QStringLiteral("The file does not exist."));
    if (read.status == SettingsFile::ReadResult::Failed)
        return fail(read.error);
    const Parsed parsed = parse(read.lines);
    // Any problem refuses the whole file here, unlike at start, where what can be read is kept.
    if (!parsed.problems.isEmpty())
        return fail(parsed.problems.first().text());
    if (parsed.contents.presets.isEmpty() && parsed.contents.setLists.isEmpty())
        return fail(QStringLiteral("It holds no presets or set lists."));

    QStringList presetsTaken = presetNames();
    QHash<QString, QString> renamed;
    QStringList names;
    // Imported presets take free names, and renamed maps each name in the file to its new one, so
    // the file's set lists still point at their own presets.
    for (Preset preset : parsed.contents.presets) {
        const QString name = freeName(preset.name, presetsTaken);
        renamed.insert(preset.name, name);
        preset.name = name;
        presetsTaken << name;
        names << name;
        m_contents.presets << preset;
    }
    QStringList listsTaken = setListNames();
    for (SetList list : parsed.contents.setLists) {
        list.name = freeName(list.name, listsTaken);
        listsTaken << list.name;
        for (QString& entry : list.presets)
            entry = renamed.value(entry, entry);
        names << list.name;
        m_contents.setLists << list;
    }
    if (added)
        *added = names;
    changedNow();
    return true;
}

bool PresetLibrary::exportFile(const QString& path, QString* error) const
{
    // Writes the current contents to another file; the library's own path stays as it is.
    return SettingsFile::write(path, lines(m_contents), error);
}

void PresetLibrary::chooseSetList(const QString& name)
{
    // An unknown list counts as no list, and the sequence is then all presets. A new choice always
    // puts the position before the first entry.
    const QString chosen = setListIndex(name) >= 0 ? name : QString();
    if (chosen == m_chosen && m_position == -1)
        return;
    m_chosen = chosen;
    m_position = -1;
    emit positionChanged();
}

QStringList PresetLibrary::sequence() const
{
    if (const SetList* list = setList(m_chosen))
        return list->presets;
    return presetNames();
}

bool PresetLibrary::setPosition(int index)
{
    if (index < 0 || index >= sequence().size())
        return false;
    m_position = index;
    emit positionChanged();
    return true;
}

std::optional<Preset> PresetLibrary::step(int direction)
{
    const QStringList names = sequence();
    // With no position, any forward step lands on entry 0: a step of +2 gives 0, not 1. A backward
    // step from no position gives a negative target and is refused.
    const int target = m_position < 0 && direction > 0 ? 0 : m_position + direction;
    if (direction == 0 || target < 0 || target >= names.size())
        return std::nullopt;
    m_position = target;
    emit positionChanged();
    // The position moves even when the entry names no preset, so the next step goes past it.
    if (const Preset* p = preset(names[target]))
        return *p;
    return std::nullopt;
}

QString PresetLibrary::positionText() const
{
    const QStringList names = sequence();
    if (names.isEmpty())
        return m_chosen.isEmpty() ? QStringLiteral("No presets yet") : QStringLiteral("The set list is empty");
    if (m_position < 0)
        return QStringLiteral("Next applies the first of %1").arg(names.size());
    // The position is shown counted from 1: position 0 of 3 reads "1 of 3: NAME".
    QString text = QStringLiteral("%1 of %2: %3").arg(m_position + 1).arg(names.size()).arg(names[m_position]);
    if (!preset(names[m_position]))
        text += QStringLiteral(" (no such preset)");
    return text;
}

void PresetLibrary::changedNow()
{
    // The place stays on the same entry where it can; a sequence that got shorter holds it at its end.
    m_position = std::min(m_position, int(sequence().size()) - 1);
    save();
    emit changed();
    emit positionChanged();
}

void PresetLibrary::save()
{
    if (m_path.isEmpty())
        return;
    // A folder in the file's place would make the copy fail, so it is told and nothing is written.
    if (m_keepOriginal && QFileInfo::exists(m_path) && !QFileInfo(m_path).isFile()) {
        // A folder or a device in the file's place is left alone.
        emit saveFailed(m_path, QStringLiteral("It is not an ordinary file."));
        return;
    }
    QString kept;
    if (m_keepOriginal && QFileInfo::exists(m_path)) {
        // What could not be read is kept, whole, before the file is written over.
        QString copy = m_path + QLatin1String(kUnreadableSuffix);
        // Copies never overwrite one another: the suffix alone is tried first, then the suffix
        // with -2, -3 and so on, until a name is free.
        for (int n = 2; QFileInfo::exists(copy); ++n)
            copy = m_path + QLatin1String(kUnreadableSuffix) + u'-' + QString::number(n);
        QFile original(m_path);
        // When the copy fails nothing is written, and m_keepOriginal stays set, so the next save
        // tries the copy again.
        if (!original.copy(copy)) {
            emit saveFailed(m_path, QStringLiteral("The presets file could not be read whole, and a copy of it could "
                                                   "not be kept before writing over it (%1).")
                                        .arg(original.errorString()));
            return;
        }
        m_keepOriginal = false;
        kept = copy;
    }
    m_keepOriginal = false;
    QString error;
    // A failed write is told, and the kept copy is still reported below.
    if (!SettingsFile::write(m_path, lines(m_contents), &error))
        emit saveFailed(m_path, error);
    if (!kept.isEmpty()) {
        // The read problem is told once, together with the copy, and then cleared.
        const QString problem = m_readProblem;
        m_readProblem.clear();
        emit unreadableKept(kept, problem);
    }
}
