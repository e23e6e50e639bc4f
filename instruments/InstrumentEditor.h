#pragma once
// The instrument editor: the table of instruments and their string notes that the main window's tune-up
// panel offers, kept in the instrument data file, with a note picker and a one-second preview.
// The table is an InstrumentModel of the window's own, read from and written to the data file; its grid
// ListBox1 only shows it, and every edit goes to the table. The row rules live in InstrumentRows; this
// window holds the controls and routes their events there.

#include "frame/AppWindow.h"
#include "logic/instruments/InstrumentModel.h"
#include "logic/instruments/InstrumentRows.h"
#include "logic/sound/SampleBuffer.h"
#include "sound/SoundOutput.h"

#include <QTimer>

#include <array>
#include <memory>

class ListBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class InstrumentEditor : public AppWindow, public SingleWindow<InstrumentEditor> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = false;
    static constexpr int kWidth = 437;
    static constexpr int kHeight = 471;
    static constexpr double kPreviewSeconds = 1.0; // Hear Note's length

    InstrumentEditor();
    ~InstrumentEditor() override;

    void Event_Open() override;
    void Event_Close() override;

    // Hands the instrument table to the instruments the program offers (InstrumentModel::instance()),
    // which the main window's instrument list and the tuner follow.
    void TransferInstrumentData();
    // Replaces the table with the data file's rows, or with the default set (written at once) when there
    // is no file.
    void readInstrumentFile();
    // Writes the table to the data file when it differs from what the file holds; a failure is reported
    // and keeps the old file.
    void savePlistData();

    // The instrument table, in display order; ListBox1 shows it.
    InstrumentModel& table() { return m_table; }
    const InstrumentModel& table() const { return m_table; }

    QLabel* Banner1;
    ListBox* ListBox1;
    QLabel* StaticText2;
    QLineEdit* IName;
    QGroupBox* GroupBox1;
    QRadioButton* RB1;
    QRadioButton* RB2;
    QRadioButton* RB3;
    QRadioButton* RB4;
    QRadioButton* RB5;
    QRadioButton* RB6;
    QLabel* StaticText3;
    QLabel* StaticText4;
    QLabel* StaticText5;
    QLabel* StaticText6;
    QLabel* StaticText7;
    QLabel* StaticText8;
    QLineEdit* Tone1;
    QLineEdit* Tone2;
    QLineEdit* Tone3;
    QLineEdit* Tone4;
    QLineEdit* Tone5;
    QLineEdit* Tone6;
    QGroupBox* SharpFlat;
    QRadioButton* Sharp;
    QRadioButton* Flat;
    QLabel* StaticText9;
    QComboBox* FreqChoices;
    QPushButton* HearNote;
    QPushButton* UseTone;
    QPushButton* LoadFields;
    QPushButton* AddRow;
    QPushButton* UpdateRow;
    QPushButton* DeleteRow;
    QPushButton* ClearTable;
    QPushButton* UseDefaultData;
    QTimer* noteTimer;

    // The note being previewed: its frequency and its samples, kept until the next Hear Note.
    double frequency2 = 0.0;
    SampleBuffer data2;

    // The frequency that goes with note field k (0 … 5), set by Use Note and Load Fields; an empty field
    // is no note whatever frequency is kept here.
    double noteFrequency(int k) const { return m_noteFrequencies.at(k); }
    void setNoteFrequency(int k, double frequency) { m_noteFrequencies.at(k) = frequency; }

    // Note fields Tone1 … Tone6 and radio buttons RB1 … RB6, index 0 … 5.
    std::array<QLineEdit*, InstrumentRows::kNotes> toneFields() const;
    std::array<QRadioButton*, InstrumentRows::kNotes> noteButtons() const;

    // Editing
    void AddRow_Action();
    void UpdateRow_Action();
    void DeleteRow_Action();
    void ClearTable_Action();
    void UseDefaultData_Action();
    void LoadFields_Action();

    // Note picker and preview
    void FreqChoices_Open();
    void FreqChoices_TextChanged();
    void UseTone_Action();
    void HearNote_Action();
    void noteTimerFired();

protected:
    // Ctrl+Tab and Ctrl+Shift+Tab in the grid move the focus on, as Tab and Shift+Tab do.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    // ListBox1 follows the table.
    void showTable();
    // The editor's fields with the low-note flags and end markers applied (written back to the note
    // fields, which keep them), or false after the message when the name or Note 1 is missing.
    bool fieldsForRow(InstrumentRows::Fields& fields);

    InstrumentModel m_table;
    std::array<double, InstrumentRows::kNotes> m_noteFrequencies{};

    // What this window plays its notes through; made when the window first sounds (the main window: when
    // it opens). Every window's output plays into the one mixer, where a new note cuts the one that sounds.
    std::unique_ptr<SoundOutput> m_soundOutput;
};
