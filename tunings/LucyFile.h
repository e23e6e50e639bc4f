#pragma once
// The LucyTuning window's six note choices, kept as directive lines ("#Tone1 5") in "orvanlucy.txt" in
// the preferences folder, and a general reader of such directive files.
//
// Directive files: a line starting with "'" is a comment; a line starting with "#" is a directive whose
// name runs to the first space (case does not matter) and whose text is everything after that space; a
// "#" line without a space is skipped; any other line, an empty one too, ends the reading.

#include <QList>
#include <QString>

#include <array>

namespace LucyFile {

constexpr const char* kFileName = "orvanlucy.txt";

class Directive {
public:
    QString text; // everything after the first space, as read
    QString name; // between the "#" and the first space, in lower case
};

// Every directive read during this run, in reading order; it only grows.
inline QList<Directive> gDirectives;

// Reads the directives of the file at `file` into gDirectives. False, reading nothing, when `file` is empty
// or cannot be read (see SettingsFile::read); true otherwise, also when it held no directive.
bool extractDirectives(const QString& file);

// The six note choices after applying `directives` in order to `current`: "tone1" … "tone6" (any case) set
// choice 1 … 6 to the numeric value of their text; a value outside the note list is ignored.
using Choices = std::array<int, 6>;
Choices applyDirectives(const QList<Directive>& directives, Choices current);

// The six lines that keep `choices`: "#Tone1 <index>" … "#Tone6 <index>".
QStringList prefsLines(const Choices& choices);

// The file's full path in the preferences folder (empty when the folder cannot be had).
QString path();

// Sets the LucyTuning window's six selectors from the file, or to their first item when there is none.
void loadPrefs();
// Writes the LucyTuning window's six selections to the file, replacing it whole; a failure is told to the
// user (once a run, see SaveFailureReport::tellOnce).
void savePrefs();

} // namespace LucyFile
