#pragma once
// The Presets and Set Lists window: the presets (the whole practice set-up saved under a name: save the
// current one, apply, rename, delete), the set lists (new, delete, the presets in them added, removed and
// moved), Previous and Next through the chosen set list with where it stands ("2 of 5: Ballad"), and the
// presets imported from and exported to a file. It shows the program's PresetLibrary and changes it;
// what is current and how a preset is applied come from the program.

#include "frame/AppWindow.h"

#include <functional>

class PresetLibrary;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
struct Preset;

class PresetsWindow : public AppWindow {
    Q_OBJECT
public:
    // The set-up in use now (its name is not used), and applying a preset.
    using Current = std::function<Preset()>;
    using Apply = std::function<void(const Preset&)>;
    PresetsWindow(PresetLibrary& library, Current current, Apply apply);

    // One step back (-1) or on (+1) through the chosen set list, applying the preset there; a beep when
    // there is no step to take. The menu's Previous Preset and Next Preset do the same.
    static void step(PresetLibrary& library, int direction, const Apply& apply);

    // Presets
    QListWidget* presetList;
    QPushButton* saveCurrent;
    QPushButton* applyPreset;
    QPushButton* renamePreset;
    QPushButton* deletePreset;
    // Set lists
    QComboBox* setListChoice; // "All presets" first, then the set lists
    QPushButton* newSetList;
    QPushButton* deleteSetList;
    QListWidget* setListEntries;
    QPushButton* addToSetList;
    QPushButton* removeFromSetList;
    QPushButton* moveUp;
    QPushButton* moveDown;
    QPushButton* previousPreset;
    QLabel* position;
    QPushButton* nextPreset;
    // The file
    QPushButton* importButton;
    QPushButton* exportButton;
    QLabel* status;

    void saveCurrentAs();
    void applySelected();
    void renameSelected();
    void deleteSelected();
    void newList();
    void deleteList();
    void addSelectedToList();
    void removeFromList();
    void moveInList(int by);
    void importPresets();
    void exportPresets();

private:
    QString selectedPreset() const;
    void showPresets();
    void showSetLists();
    void showEntries();
    void showPosition();
    void updateButtons();
    void say(const QString& text);

    PresetLibrary& m_library;
    Current m_current;
    Apply m_apply;
};
