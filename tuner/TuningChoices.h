#pragma once
// The Tuner window's choices of what it measures against: its own pitch reference (a spin box, 380.0 to
// 480.0 Hz in steps of 0.1), the transposing instrument, the temperament (the program's own, or
// "Scala File…", which opens a .scl file and, if wished, a .kbm keyboard mapping for it) and the key.
// It holds the TunerTuning they make; a file that cannot be read is told with its line and why, and the
// tuning in use stays.

#include "logic/tuner/TunerTuning.h"

#include <QObject>
#include <QRect>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QWidget;

class TuningChoices : public QObject {
    Q_OBJECT
public:
    // Makes the controls on `window`: the reference box at `referencePlace` (its caption, "A4 =", is the
    // window's), and the row of Transpose, Temperament and Key at `rowTop`.
    TuningChoices(QWidget* window, QRect referencePlace, int rowTop);

    QDoubleSpinBox* reference;
    QComboBox* transpose;
    QComboBox* temperament;
    QComboBox* key;

    const TunerTuning& tuning() const { return m_tuning; }
    // Sets the reference (held within the range and to the step), as if chosen in its box.
    void setReference(double hz);
    // Reads a Scala scale and its optional keyboard mapping and uses it; false, with the message shown,
    // when it cannot be used (the tuning in use stays).
    bool useScala(const QString& sclPath, const QString& kbmPath);

    // What asks the user for a file to open (caption, name filter); empty when none is chosen. Tests
    // replace it; the default is the desktop's file dialog.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

    // The index of "Scala File…" in the temperament box (the last item).
    int scalaFileIndex() const;

signals:
    // The tuning changed: the reading is to be shown against it.
    void changed();

private:
    void temperamentChosen(int index);
    void showTemperament();

    QWidget* m_window;
    TunerTuning m_tuning;
    Temperament m_scala;   // the Scala scale last read, listed before "Scala File…"
    bool m_hasScala = false;
};
