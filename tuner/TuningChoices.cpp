/*
 * Builds the Tuner window's reference box and its Transpose, Temperament and Key row, and turns
 * each edit into a field of the TunerTuning it holds, emitting changed() after each. The
 * reference, transposition and key go straight in from their signals. A temperament goes through
 * temperamentChosen, which for the last item asks for Scala files and hands them to useScala.
 * After each choice or failed read, showTemperament puts the box back on the temperament in use
 * with signals blocked, and enables Key only for a temperament that uses one.
 */
#include "tuner/TuningChoices.h"

#include "platform/Controls.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QSignalBlocker>

namespace {
// One chooser is shared by every TuningChoices, kept in a function-local static so setFileChooser
// replaces it for all later asks; the default opens the desktop's dialog with no starting folder.
TuningChoices::FileChooser& fileChooser()
{
    static TuningChoices::FileChooser chooser = [](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };
    return chooser;
}

// A right-aligned white 10-point caption whose buddy is the control it names, so its shortcut and
// accessible label lead to that control.
QLabel* caption(QWidget* window, const char* name, const QString& text, QRect place, QWidget* buddy)
{
    auto* label = placeControl<QLabel>(window, window, name, place, false);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: white;"));
    label->setText(text);
    label->setBuddy(buddy);
    return label;
}

// The last item of the temperament box; temperamentChosen recognises it by its index, not by this
// text.
const QString kScalaFile = QStringLiteral("Scala File\u2026");
} // namespace

void TuningChoices::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

TuningChoices::TuningChoices(QWidget* window, QRect referencePlace, int rowTop) : QObject(window), m_window(window)
{
    reference = placeControl<QDoubleSpinBox>(window, window, "Reference", referencePlace, false);
    reference->setRange(TunerReference::kMin, TunerReference::kMax);
    reference->setSingleStep(TunerReference::kStep);
    reference->setDecimals(TunerReference::kDecimals);
    reference->setSuffix(QStringLiteral(" Hz"));
    reference->setLocale(QLocale::c()); // "440.0", as every number the window shows
    reference->setValue(TunerReference::kDefault);
    // The window's light-on-dark colours are for its labels; the box keeps the desktop's, arrows included.
    QPalette palette = QApplication::palette(reference);
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ButtonText));
    reference->setPalette(palette);
    reference->setKeyboardTracking(false); // a typed value counts once it is entered or left
    reference->setAccessibleName(QStringLiteral("A4 pitch reference"));

    // Each item shows a transposition's caption and keeps its name as data; the box's index is the
    // index into Transposition::all() that the lambda below reads.
    transpose = placeControl<QComboBox>(window, window, "Transpose", {86, rowTop, 122, 24}, false);
    for (const Transposition& t : Transposition::all())
        transpose->addItem(t.caption, t.name);
    transpose->setAccessibleName(QStringLiteral("Transposing instrument"));
    caption(window, "TransposeLabel", QStringLiteral("Transpose"), {16, rowTop, 66, 24}, transpose);

    temperament = placeControl<ElidedComboBox>(window, window, "Temperament", {304, rowTop, 140, 24}, false);
    for (const Temperament::Kind kind : Temperament::kinds())
        temperament->addItem(Temperament::caption(kind), Temperament::name(kind));
    // Always the last item, so scalaFileIndex() is count() - 1; a Scala scale once read is
    // inserted just before it.
    temperament->addItem(kScalaFile, QStringLiteral("scala-file"));
    temperament->setAccessibleName(QStringLiteral("Temperament"));
    // The list opens wider than the 140-pixel box, so long temperament names can show in full.
    temperament->view()->setMinimumWidth(200);
    caption(window, "TemperamentLabel", QStringLiteral("Temperament"), {208, rowTop, 92, 24}, temperament);

    key = placeControl<QComboBox>(window, window, "Key", {478, rowTop, 62, 24}, false);
    key->addItems(TunerTuning::keyNames());
    key->setAccessibleName(QStringLiteral("Key"));
    key->view()->setMinimumWidth(80);
    caption(window, "KeyLabel", QStringLiteral("Key"), {448, rowTop, 26, 24}, key);
    // Stays off until showTemperament finds that the temperament in use depends on a key.
    key->setEnabled(false);

    connect(reference, &QDoubleSpinBox::valueChanged, this, [this](double hz) {
        m_tuning.reference = TunerReference::normalised(hz);
        emit changed();
    });
    connect(transpose, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1, from an emptied box, falls back to concert pitch instead of reading out
        // of range.
        m_tuning.transposition = Transposition::all().value(index, Transposition::concert());
        emit changed();
    });
    // activated fires only on the user's choice, so setCurrentIndex calls elsewhere never reach
    // temperamentChosen; choosing the item already shown still fires it, which lets "Scala File…"
    // be picked again.
    connect(temperament, &QComboBox::activated, this, &TuningChoices::temperamentChosen);
    connect(key, &QComboBox::currentIndexChanged, this, [this](int index) {
        // -1 (no current item) is taken as the first key.
        m_tuning.key = std::max(0, index);
        emit changed();
    });
}

// Example: with five program temperaments the box holds 6 items and this returns 5; once a scale
// is read it holds 7, this returns 6 and the scale sits at 5.
int TuningChoices::scalaFileIndex() const { return temperament->count() - 1; }

// setValue emits valueChanged only when the value differs, so setting the reference already in use
// sends no changed().
void TuningChoices::setReference(double hz) { reference->setValue(TunerReference::normalised(hz)); }

void TuningChoices::temperamentChosen(int index)
{
    if (index == scalaFileIndex()) {
        // The .scl comes first; the .kbm is asked for only after a scale was picked and the user
        // agrees, so kbm stays empty on refusal or cancel.
        const QString scl = fileChooser()(m_window, QStringLiteral("Open a Scala Scale"),
                                          QStringLiteral("Scala scales (*.scl *.SCL);;All files (*)"));
        QString kbm;
        if (!scl.isEmpty()
            && Platform::confirm(m_window, QStringLiteral("Place the scale on the keys with a Scala keyboard mapping (.kbm)? "
                                                          "Without one, its first degree is the key's note and A4 sounds "
                                                          "at the reference.")))
            kbm = fileChooser()(m_window, QStringLiteral("Open a Scala Keyboard Mapping"),
                                QStringLiteral("Scala keyboard mappings (*.kbm *.KBM);;All files (*)"));
        // The box now shows "Scala File…"; on cancel or a failed read, showTemperament moves it
        // back to the temperament in use and no changed() is sent, since useScala sends it only on
        // success.
        if (scl.isEmpty() || !useScala(scl, kbm))
            showTemperament();
        return;
    }
    // The stored scale's item reuses m_scala without reading the files again.
    if (m_hasScala && index == scalaFileIndex() - 1) {
        m_tuning.temperament = m_scala;
    } else {
        const std::optional<Temperament::Kind> kind = Temperament::named(temperament->itemData(index).toString());
        // An item whose data names no kind leaves the tuning as it was.
        if (!kind)
            return;
        // Only the Offset kind takes a value, the saved one; every other kind gets 0.
        m_tuning.temperament =
            Temperament::of(*kind, *kind == Temperament::Kind::Offset ? Temperament::savedOffset() : 0);
    }
    showTemperament();
    emit changed();
}

bool TuningChoices::useScala(const QString& sclPath, const QString& kbmPath)
{
    QString error;
    const std::optional<Temperament> scala = Temperament::readScala(sclPath, kbmPath, &error);
    if (!scala) {
        Platform::message(m_window, QStringLiteral("The tuning cannot be used: %1.").arg(error));
        showTemperament();
        return false;
    }
    m_scala = *scala;
    m_tuning.temperament = *scala;
    // Blocked so that inserting and renaming items below emits none of the box's signals.
    const QSignalBlocker block(temperament);
    // Only the first scale adds an item; later scales reuse it, so at most one read scale is
    // listed.
    if (!m_hasScala)
        temperament->insertItem(scalaFileIndex(), QString(), QStringLiteral("scala"));
    m_hasScala = true;
    // Because "Scala File…" stays last, scalaFileIndex() - 1 is the scale's item whether or not an
    // item was just inserted.
    temperament->setItemText(scalaFileIndex() - 1, scala->caption());
    showTemperament();
    emit changed();
    return true;
}

void TuningChoices::showTemperament()
{
    // Blocked so that moving the current item here reports no change back.
    const QSignalBlocker block(temperament);
    const Temperament& t = m_tuning.temperament;
    // A Scala scale's item is found by its place; every other kind is found by its name, stored as
    // item data.
    const int index = t.kind() == Temperament::Kind::Scala ? scalaFileIndex() - 1
                                                            : temperament->findData(Temperament::name(t.kind()));
    temperament->setCurrentIndex(index);
    temperament->setToolTip(t.caption());
    if (t.kind() == Temperament::Kind::Offset)
        temperament->setItemText(index, t.caption()); // with the offset in use
    key->setEnabled(t.usesKey());
}
