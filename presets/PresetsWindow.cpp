/*
 * Builds the Presets and Set Lists window over a PresetLibrary. It has presets on the left, set
 * lists on the right, and an import and export row below. Buttons and list activations call the
 * library. The window redraws from the library's changed and positionChanged signals through
 * showPresets, showSetLists, showEntries and showPosition, each of which ends in updateButtons.
 * Applying a preset always goes through the Apply callback, and saving reads the set-up in use
 * from the Current callback. Rows stand for names by position: presetList rows follow the
 * library's presets in order, and setListEntries rows follow its sequence.
 */
#include "presets/PresetsWindow.h"

#include "logic/metronome/PresetLibrary.h"
#include "platform/Controls.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Makes a push button with a caption and a tooltip.
QPushButton* button(const QString& caption, const char* name, const QString& tip)
{
    auto* b = named(new QPushButton(caption), name);
    b->setToolTip(tip);
    return b;
}

// The same filter is used by both Import and Export.
const QString kFileFilter = QStringLiteral("Preset files (*.txt);;All files (*)");
} // namespace

// Builds the two columns and the file row, then names ambiguous buttons for screen readers and
// sets the tab order. It connects everything, fills both lists and reports any problem from
// reading the presets file.
PresetsWindow::PresetsWindow(PresetLibrary& library, Current current, Apply apply)
    : AppWindow(QStringLiteral("Presets and Set Lists"), 10, 10, false), m_library(library),
      m_current(std::move(current)), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("PresetsWindow"));
    setTitleBarButtons(true);
    QWidget* w = client();
    // The window's size follows its layout (and so the font).
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* page = new QVBoxLayout(w);
    auto* columns = new QHBoxLayout;
    page->addLayout(columns, 1);

    // ---- Presets
    auto* presets = named(new QGroupBox(QStringLiteral("Presets")), "presetsGroup");
    auto* presetsGrid = new QGridLayout(presets);
    presetList = named(new QListWidget, "presetList");
    presetList->setAccessibleName(QStringLiteral("Presets"));
    presetList->setToolTip(QStringLiteral("Double-click a preset, or press Enter on it, to apply it"));
    presetsGrid->addWidget(presetList, 0, 0, 5, 1);
    saveCurrent = button(QStringLiteral("Save Current As\u2026"), "saveCurrent",
                         QStringLiteral("Save the tempo, rhythm, sound and practice set-up in use as a preset"));
    applyPreset = button(QStringLiteral("Apply"), "applyPreset", QStringLiteral("Use the selected preset now"));
    renamePreset = button(QStringLiteral("Rename\u2026"), "renamePreset", QStringLiteral("Give the selected preset another name"));
    deletePreset = button(QStringLiteral("Delete"), "deletePreset", QStringLiteral("Delete the selected preset"));
    presetsGrid->addWidget(saveCurrent, 0, 1);
    presetsGrid->addWidget(applyPreset, 1, 1);
    presetsGrid->addWidget(renamePreset, 2, 1);
    presetsGrid->addWidget(deletePreset, 3, 1);
    presetsGrid->setRowStretch(4, 1);
    columns->addWidget(presets, 1);

    // ---- Set lists
    auto* lists = named(new QGroupBox(QStringLiteral("Set lists")), "setListsGroup");
    auto* listsGrid = new QGridLayout(lists);
    setListChoice = named(new QComboBox, "setListChoice");
    auto* choiceLabel = named(new QLabel(QStringLiteral("Set &list:")), "setListChoiceLabel");
    choiceLabel->setBuddy(setListChoice);
    setListChoice->setAccessibleName(QStringLiteral("Set list"));
    newSetList = button(QStringLiteral("New\u2026"), "newSetList", QStringLiteral("Make a new, empty set list"));
    deleteSetList = button(QStringLiteral("Delete"), "deleteSetList", QStringLiteral("Delete the chosen set list"));
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(choiceLabel);
    choiceRow->addWidget(setListChoice, 1);
    choiceRow->addWidget(newSetList);
    choiceRow->addWidget(deleteSetList);
    listsGrid->addLayout(choiceRow, 0, 0, 1, 2);
    setListEntries = named(new QListWidget, "setListEntries");
    setListEntries->setAccessibleName(QStringLiteral("Presets of the set list"));
    setListEntries->setToolTip(QStringLiteral("Double-click a preset, or press Enter on it, to play the set list from there"));
    listsGrid->addWidget(setListEntries, 1, 0, 5, 1);
    addToSetList = button(QStringLiteral("Add Preset"), "addToSetList",
                          QStringLiteral("Add the preset selected on the left to the end of the set list"));
    removeFromSetList = button(QStringLiteral("Remove"), "removeFromSetList",
                               QStringLiteral("Take the selected preset out of the set list"));
    moveUp = button(QStringLiteral("Move Up"), "moveUp", QStringLiteral("Play the selected preset earlier"));
    moveDown = button(QStringLiteral("Move Down"), "moveDown", QStringLiteral("Play the selected preset later"));
    listsGrid->addWidget(addToSetList, 1, 1);
    listsGrid->addWidget(removeFromSetList, 2, 1);
    listsGrid->addWidget(moveUp, 3, 1);
    listsGrid->addWidget(moveDown, 4, 1);
    listsGrid->setRowStretch(5, 1);
    previousPreset = button(QStringLiteral("Previous"), "previousPreset",
                            QStringLiteral("Apply the set list's previous preset (Ctrl+Page Up, in every window)"));
    nextPreset = button(QStringLiteral("Next"), "nextPreset",
                        QStringLiteral("Apply the set list's next preset (Ctrl+Page Down, in every window)"));
    position = named(new QLabel, "position");
    position->setAlignment(Qt::AlignCenter);
    position->setWordWrap(true);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(previousPreset);
    stepRow->addWidget(position, 1);
    stepRow->addWidget(nextPreset);
    listsGrid->addLayout(stepRow, 6, 0, 1, 2);
    columns->addWidget(lists, 1);

    // ---- The file
    importButton = button(QStringLiteral("Import\u2026"), "importButton",
                          QStringLiteral("Add the presets and set lists of a file"));
    exportButton = button(QStringLiteral("Export\u2026"), "exportButton",
                          QStringLiteral("Write every preset and set list to one file"));
    status = named(new QLabel, "status");
    status->setWordWrap(true);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(importButton);
    fileRow->addWidget(exportButton);
    fileRow->addWidget(status, 1);
    page->addLayout(fileRow);

    // Captions that come twice in the window, or say little alone, are named in full for screen readers.
    deletePreset->setAccessibleName(QStringLiteral("Delete preset"));
    renamePreset->setAccessibleName(QStringLiteral("Rename preset"));
    newSetList->setAccessibleName(QStringLiteral("New set list"));
    deleteSetList->setAccessibleName(QStringLiteral("Delete set list"));
    addToSetList->setAccessibleName(QStringLiteral("Add preset to set list"));
    removeFromSetList->setAccessibleName(QStringLiteral("Remove from set list"));
    previousPreset->setAccessibleName(QStringLiteral("Previous preset"));
    nextPreset->setAccessibleName(QStringLiteral("Next preset"));

    // Tab goes down the presets, then the set lists, then the file's buttons.
    const QList<QWidget*> order{presetList,     saveCurrent, applyPreset,  renamePreset,      deletePreset,
                                setListChoice,  newSetList,  deleteSetList, setListEntries,   addToSetList,
                                removeFromSetList, moveUp,   moveDown,      previousPreset,   nextPreset,
                                importButton,   exportButton};
    // Chains each widget to the next, so Tab follows the list's order.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(saveCurrent, &QPushButton::clicked, this, &PresetsWindow::saveCurrentAs);
    connect(applyPreset, &QPushButton::clicked, this, &PresetsWindow::applySelected);
    connect(renamePreset, &QPushButton::clicked, this, &PresetsWindow::renameSelected);
    connect(deletePreset, &QPushButton::clicked, this, &PresetsWindow::deleteSelected);
    connect(presetList, &QListWidget::itemActivated, this, &PresetsWindow::applySelected);
    connect(presetList, &QListWidget::currentRowChanged, this, &PresetsWindow::updateButtons);
    connect(newSetList, &QPushButton::clicked, this, &PresetsWindow::newList);
    connect(deleteSetList, &QPushButton::clicked, this, &PresetsWindow::deleteList);
    connect(setListChoice, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_library.chooseSetList(m_library.setListNames().value(index - 1)); });
    connect(setListEntries, &QListWidget::currentRowChanged, this, &PresetsWindow::updateButtons);
    // Moves the set list's position to the activated row and applies the preset there. An entry
    // whose preset no longer exists applies nothing, and neither does a position the library
    // refuses.
    connect(setListEntries, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (!m_library.setPosition(setListEntries->row(item)))
            return;
        if (const Preset* p = m_library.preset(m_library.sequence().value(m_library.position())))
            m_apply(*p);
    });
    connect(addToSetList, &QPushButton::clicked, this, &PresetsWindow::addSelectedToList);
    connect(removeFromSetList, &QPushButton::clicked, this, &PresetsWindow::removeFromList);
    connect(moveUp, &QPushButton::clicked, this, [this] { moveInList(-1); });
    connect(moveDown, &QPushButton::clicked, this, [this] { moveInList(+1); });
    connect(previousPreset, &QPushButton::clicked, this, [this] { step(m_library, -1, m_apply); });
    connect(nextPreset, &QPushButton::clicked, this, [this] { step(m_library, +1, m_apply); });
    connect(importButton, &QPushButton::clicked, this, &PresetsWindow::importPresets);
    connect(exportButton, &QPushButton::clicked, this, &PresetsWindow::exportPresets);
    // A change in the library can touch both the preset names and the set lists, so both are
    // redrawn.
    connect(&m_library, &PresetLibrary::changed, this, [this] {
        showPresets();
        showSetLists();
    });
    // A move of the position changes the bold entry, the position text and the Previous and Next
    // buttons.
    connect(&m_library, &PresetLibrary::positionChanged, this, [this] {
        showSetLists();
        showPosition();
    });

    showPresets();
    showSetLists();
    // A read problem is reported in the status line, not in a message box.
    if (!m_library.readProblem().isEmpty())
        say(QStringLiteral("Some lines of the presets file could not be read (%1). The file is left as it is until "
                           "you change something; it is then kept beside the new one.")
                .arg(m_library.readProblem()));
}

// Steps the set list by direction and applies the preset it lands on. When nothing is returned and
// the position did not move, the end has been reached and it beeps. A move onto a missing preset
// applies nothing, without a beep.
void PresetsWindow::step(PresetLibrary& library, int direction, const Apply& apply)
{
    const int before = library.position();
    if (const std::optional<Preset> preset = library.step(direction))
        apply(*preset);
    else if (library.position() == before)
        Platform::beep();
}

QString PresetsWindow::selectedPreset() const
{
    // The list shows the library's presets in its order.
    const QListWidgetItem* item = presetList->currentItem();
    // A current row that is not selected counts as no selection, so an empty name means none.
    if (!item || !item->isSelected())
        return {};
    // value() gives an empty name for a row outside the library's names.
    return m_library.presetNames().value(presetList->currentRow());
}

void PresetsWindow::say(const QString& text) { status->setText(text); }

// Rebuilds the preset list from the library and keeps the selected preset by name.
void PresetsWindow::showPresets()
{
    // Read before the list is cleared, because selectedPreset is empty once the items are gone.
    const QString selected = selectedPreset();
    // Blocked so clearing and refilling raise no currentRowChanged. The buttons are updated once,
    // at the end.
    const QSignalBlocker block(presetList);
    presetList->clear();
    for (const Preset& p : m_library.presets()) {
        auto* item = new QListWidgetItem(p.name, presetList);
        item->setToolTip(QStringLiteral("%1 beats per minute").arg(p.tempo));
    }
    const QList<QListWidgetItem*> found = presetList->findItems(selected, Qt::MatchExactly);
    // The selection is restored only when the same name still exists, so after a rename or delete
    // of it nothing is selected.
    if (!selected.isEmpty() && !found.isEmpty())
        presetList->setCurrentItem(found.first());
    updateButtons();
}

// Fills the set-list choice and then the entries and position under it.
void PresetsWindow::showSetLists()
{
    {
        // Blocked so setting the index does not call chooseSetList back through
        // currentIndexChanged.
        const QSignalBlocker block(setListChoice);
        const QStringList items = QStringList{QStringLiteral("All presets")} + m_library.setListNames();
        QStringList shown;
        for (int i = 0; i < setListChoice->count(); ++i)
            shown << setListChoice->itemText(i);
        // The combo is rebuilt only when its items differ from the library's names.
        if (shown != items) {
            setListChoice->clear();
            setListChoice->addItems(items);
        }
        // indexOf gives -1 when no set list is chosen, and the +1 turns that into item 0, "All
        // presets".
        const int chosen = int(m_library.setListNames().indexOf(m_library.chosenSetList()));
        setListChoice->setCurrentIndex(chosen + 1);
    }
    showEntries();
    showPosition();
}

// Rebuilds the entries of the chosen set list. The current row is kept by number, not name, and
// only when it still falls inside the new list.
void PresetsWindow::showEntries()
{
    const int row = setListEntries->currentRow();
    const QSignalBlocker block(setListEntries);
    setListEntries->clear();
    const QStringList names = m_library.sequence();
    for (int i = 0; i < names.size(); ++i) {
        // A name in the sequence with no preset behind it still takes a row, marked "(no such
        // preset)", so rows stay aligned with the sequence.
        const bool missing = !m_library.preset(names[i]);
        auto* item = new QListWidgetItem(missing ? QStringLiteral("%1 (no such preset)").arg(names[i]) : names[i],
                                         setListEntries);
        // The entry at the library's position is bold.
        if (i == m_library.position()) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
    }
    if (row >= 0 && row < setListEntries->count())
        setListEntries->setCurrentRow(row);
    updateButtons();
}

void PresetsWindow::showPosition()
{
    position->setText(m_library.positionText());
    position->setAccessibleName(m_library.positionText());
    updateButtons();
}

void PresetsWindow::updateButtons()
{
    const bool preset = !selectedPreset().isEmpty();
    const bool list = !m_library.chosenSetList().isEmpty();
    // -1 unless the current entry is also selected, the same rule as selectedPreset.
    const int entry = setListEntries->currentItem() && setListEntries->currentItem()->isSelected() ? setListEntries->currentRow() : -1;
    applyPreset->setEnabled(preset);
    renamePreset->setEnabled(preset);
    deletePreset->setEnabled(preset);
    deleteSetList->setEnabled(list);
    addToSetList->setEnabled(list && preset);
    removeFromSetList->setEnabled(list && entry >= 0);
    moveUp->setEnabled(list && entry > 0);
    // Move Down needs a row below: with 3 entries, row 2 disables it.
    moveDown->setEnabled(list && entry >= 0 && entry + 1 < setListEntries->count());
    const int count = int(m_library.sequence().size());
    // Previous and Next follow the library's position, not the selected entry. With 3 entries and
    // position 2, Next is disabled.
    previousPreset->setEnabled(m_library.position() > 0);
    nextPreset->setEnabled(m_library.position() + 1 < count);
}

// Saves the set-up in use as a preset under a name the user gives.
void PresetsWindow::saveCurrentAs()
{
    // Suggests the selected preset's name, which leads to replacing it, or else a free name built
    // from "Preset".
    const QString suggested = selectedPreset().isEmpty()
                                  ? PresetLibrary::freeName(QStringLiteral("Preset"), m_library.presetNames())
                                  : selectedPreset();
    const QString name = Platform::askText(this, QStringLiteral("Save Current As"), QStringLiteral("Name of the preset:"),
                                           suggested)
                             .trimmed();
    // An empty name, from cancelling or only spaces, saves nothing.
    if (name.isEmpty())
        return;
    if (const QString why = PresetLibrary::nameProblem(name); !why.isEmpty()) {
        Platform::message(this, QStringLiteral("\"%1\" cannot name a preset. %2").arg(name, why));
        return;
    }
    // An existing name is replaced only after the user confirms.
    if (m_library.preset(name)
        && !Platform::confirm(this, QStringLiteral("Replace the preset \"%1\" with the set-up in use now?").arg(name)))
        return;
    // The callback supplies everything but the name, which is set here.
    Preset preset = m_current();
    preset.name = name;
    if (!m_library.savePreset(preset))
        return;
    // Selects the saved preset in the list, which the library's changed signal has already rebuilt
    // or can still rebuild.
    const QList<QListWidgetItem*> found = presetList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        presetList->setCurrentItem(found.first());
    say(QStringLiteral("Saved \"%1\".").arg(name));
}

void PresetsWindow::applySelected()
{
    if (const Preset* preset = m_library.preset(selectedPreset())) {
        // Copied first, so the name for the status line is not read through the library's pointer
        // after m_apply has run.
        const Preset chosen = *preset;
        m_apply(chosen);
        say(QStringLiteral("Applied \"%1\".").arg(chosen.name));
    }
}

void PresetsWindow::renameSelected()
{
    const QString from = selectedPreset();
    if (from.isEmpty())
        return;
    // Suggests the old name; an empty answer or the same name does nothing.
    const QString to = Platform::askText(this, QStringLiteral("Rename Preset"), QStringLiteral("New name of \"%1\":").arg(from), from)
                           .trimmed();
    if (to.isEmpty() || to == from)
        return;
    if (const QString why = PresetLibrary::nameProblem(to); !why.isEmpty()) {
        Platform::message(this, QStringLiteral("\"%1\" cannot name a preset. %2").arg(to, why));
        return;
    }
    // Unlike saving, an existing name is never replaced: renaming onto another preset is refused.
    if (m_library.preset(to)) {
        Platform::message(this, QStringLiteral("There is a preset named \"%1\" already.").arg(to));
        return;
    }
    if (m_library.renamePreset(from, to)) {
        const QList<QListWidgetItem*> found = presetList->findItems(to, Qt::MatchExactly);
        if (!found.isEmpty())
            presetList->setCurrentItem(found.first());
        say(QStringLiteral("Renamed \"%1\" to \"%2\".").arg(from, to));
    }
}

void PresetsWindow::deleteSelected()
{
    const QString name = selectedPreset();
    if (name.isEmpty())
        return;
    // Collects the set lists that hold the preset, so the question can say which of them lose it.
    QStringList inLists;
    for (const SetList& list : m_library.setLists())
        if (list.presets.contains(name))
            inLists << list.name;
    QString question = QStringLiteral("Delete the preset \"%1\"?").arg(name);
    if (!inLists.isEmpty())
        question += QStringLiteral(" It is taken out of the set lists too: %1.").arg(inLists.join(QStringLiteral(", ")));
    if (!Platform::confirm(this, question))
        return;
    if (m_library.removePreset(name))
        say(QStringLiteral("Deleted \"%1\".").arg(name));
}

void PresetsWindow::newList()
{
    // Suggests a free name built from "Set list".
    const QString name = Platform::askText(this, QStringLiteral("New Set List"), QStringLiteral("Name of the set list:"),
                                           PresetLibrary::freeName(QStringLiteral("Set list"), m_library.setListNames()))
                             .trimmed();
    if (name.isEmpty())
        return;
    if (const QString why = PresetLibrary::nameProblem(name); !why.isEmpty()) {
        Platform::message(this, QStringLiteral("\"%1\" cannot name a set list. %2").arg(name, why));
        return;
    }
    // A false return from addSetList is reported as a name already in use.
    if (!m_library.addSetList(name)) {
        Platform::message(this, QStringLiteral("There is a set list named \"%1\" already.").arg(name));
        return;
    }
    // The new, empty set list becomes the chosen one, so presets can be added to it at once.
    m_library.chooseSetList(name);
    say(QStringLiteral("Made the set list \"%1\": add presets to it with Add Preset.").arg(name));
}

void PresetsWindow::deleteList()
{
    const QString name = m_library.chosenSetList();
    // An empty name means "All presets" is chosen, which cannot be deleted.
    if (name.isEmpty() || !Platform::confirm(this, QStringLiteral("Delete the set list \"%1\"? Its presets stay.").arg(name)))
        return;
    if (m_library.removeSetList(name))
        say(QStringLiteral("Deleted the set list \"%1\".").arg(name));
}

void PresetsWindow::addSelectedToList()
{
    const QString list = m_library.chosenSetList();
    const QString preset = selectedPreset();
    if (list.isEmpty() || preset.isEmpty())
        return;
    // Copies the list's presets, appends the selected one and writes the whole list back. Nothing
    // here stops a preset being added twice.
    QStringList entries = m_library.setList(list)->presets;
    entries << preset;
    if (m_library.setSetListPresets(list, entries))
        setListEntries->setCurrentRow(int(entries.size()) - 1);
}

void PresetsWindow::removeFromList()
{
    const QString list = m_library.chosenSetList();
    const int row = setListEntries->currentRow();
    // Works on the widget's current row, which is expected to match the list's entries by
    // position.
    if (list.isEmpty() || row < 0)
        return;
    QStringList entries = m_library.setList(list)->presets;
    // A row beyond the stored entries does nothing.
    if (row >= entries.size())
        return;
    entries.removeAt(row);
    if (m_library.setSetListPresets(list, entries) && !entries.isEmpty())
        setListEntries->setCurrentRow(std::min(row, int(entries.size()) - 1));
}

// Moves the current entry by one row, up for -1 and down for +1, and keeps it selected.
void PresetsWindow::moveInList(int by)
{
    const QString list = m_library.chosenSetList();
    const int row = setListEntries->currentRow();
    if (list.isEmpty() || row < 0)
        return;
    QStringList entries = m_library.setList(list)->presets;
    const int to = row + by;
    // A move past either end does nothing: row 0 with by -1 gives to -1.
    if (row >= entries.size() || to < 0 || to >= entries.size())
        return;
    entries.move(row, to);
    if (m_library.setSetListPresets(list, entries))
        setListEntries->setCurrentRow(to);
}

void PresetsWindow::importPresets()
{
    const QString path = Platform::openFileName(this, QStringLiteral("Import Presets"), kFileFilter);
    if (path.isEmpty())
        return;
    QString error;
    QStringList added;
    // On failure nothing was added, and the user is told why.
    if (!m_library.importFile(path, &error, &added)) {
        Platform::message(this, QStringLiteral("The presets could not be imported from %1.\n%2\nNothing was added.")
                                    .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // Lists the names the import added.
    say(QStringLiteral("Imported: %1.").arg(added.join(QStringLiteral(", "))));
}

void PresetsWindow::exportPresets()
{
    // Suggests a file in the user's home directory.
    const QString suggested = QDir::home().filePath(QStringLiteral("orvanta-presets.txt"));
    const QString path = Platform::saveFileName(this, QStringLiteral("Export Presets"), suggested, kFileFilter);
    if (path.isEmpty())
        return;
    QString error;
    if (!m_library.exportFile(path, &error)) {
        Platform::message(this, QStringLiteral("The presets could not be written to %1.\n%2")
                                    .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // Reports the library's counts of presets and set lists after writing, and the file name
    // without its folder.
    say(QStringLiteral("Exported %1 presets and %2 set lists to %3.")
            .arg(m_library.presets().size())
            .arg(m_library.setLists().size())
            .arg(QFileInfo(path).fileName()));
}
