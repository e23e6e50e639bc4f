/*
 * Reads and writes the LucyTuning window's six selector indices as "#ToneN index" directive lines.
 * extractDirectives collects a file's directives into gDirectives, applyDirectives folds them onto
 * current choices, and prefsLines makes the lines savePrefs writes; loadPrefs and savePrefs move
 * the choices between file and selectors.
 */
#include "tunings/LucyFile.h"

#include "platform/Platform.h"
#include "platform/SaveFailureReport.h"
#include "logic/text/TextNumbers.h"
#include "logic/tunings/LucyNotes.h"
#include "tunings/LucyTuningWindow.h"
#include "logic/text/SettingsFile.h"

#include <QComboBox>

namespace LucyFile {

bool extractDirectives(const QString& file)
{
    const SettingsFile::ReadResult read = SettingsFile::read(file);
    if (read.status != SettingsFile::ReadResult::Read)
        return false;
    for (const QString& line : read.lines) {
        if (line.startsWith(u'\''))
            continue;
        if (!line.startsWith(u'#'))
            break;
        const qsizetype space = line.indexOf(u' ');
        if (space < 0)
            continue;
        // Example: "#Tone1 5" gives name "tone1" and text "5"; directives are appended after those
        // of earlier reads.
        gDirectives.append({line.mid(space + 1), line.mid(1, space - 1).toLower()});
    }
    return true;
}

Choices applyDirectives(const QList<Directive>& directives, Choices current)
{
    for (const Directive& directive : directives) {
        for (int tone = 1; tone <= 6; ++tone) {
            if (directive.name.compare(QStringLiteral("tone%1").arg(tone), Qt::CaseInsensitive) != 0)
                continue;
            const int index = intValue(numericValue(directive.text));
            // An index outside the note list keeps the choice as it was; a later valid directive
            // for the same tone overrides an earlier one.
            if (index >= 0 && index < LucyNotes::kCount)
                current[tone - 1] = index;
        }
    }
    return current;
}

QStringList prefsLines(const Choices& choices)
{
    QStringList lines;
    for (int tone = 1; tone <= 6; ++tone)
        lines << QStringLiteral("#Tone%1 %2").arg(tone).arg(choices[tone - 1]);
    return lines;
}

QString path() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

void loadPrefs()
{
    LucyTuningWindow& window = LucyTuningWindow::ref();
    const auto selectors = window.selectors();
    Choices choices{};
    // Starting from the selectors' own indices lets a tone with no usable directive keep its
    // selection; an unreadable file leaves every choice at 0.
    if (extractDirectives(path())) {
        for (int i = 0; i < 6; ++i)
            choices[i] = selectors[i]->currentIndex();
        choices = applyDirectives(gDirectives, choices);
    }
    for (int i = 0; i < 6; ++i)
        selectors[i]->setCurrentIndex(choices[i]);
}

void savePrefs()
{
    LucyTuningWindow* window = LucyTuningWindow::existing();
    // Nothing is written when the window was never made.
    if (!window)
        return;
    const auto selectors = window->selectors();
    Choices choices{};
    for (int i = 0; i < 6; ++i)
        choices[i] = selectors[i]->currentIndex();
    QString error;
    if (!SettingsFile::write(path(), prefsLines(choices), &error))
        SaveFailureReport::tellOnce(window->isVisible() ? window : nullptr, path(), error);
}

} // namespace LucyFile
