/*
 * Ties the shared Edit menu items to whichever text field has the keyboard focus. The constructor
 * routes each item's trigger to perform, and focus and clipboard changes to refresh. watch follows
 * the focused field's own signals, so selection, text and undo changes refresh the items too.
 * perform hands the item to the field's matching editing call and then refreshes.
 */
#include "frame/EditActions.h"

#include "frame/ProgramMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The text field behind a focused widget: a line edit, an editable combo box's line edit, a text area.
QWidget* textFieldOf(QWidget* widget)
{
    // A combo box that is not editable has no line edit, so it counts as no field and every Edit
    // item is disabled for it.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    return nullptr;
}

bool clipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

EditActions::EditActions(ProgramMenu& menu, QObject* parent) : QObject(parent), m_menu(menu)
{
    // An item the menu lacks is skipped, since item() returns nullptr; the name is captured by
    // value so each connection performs its own item.
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
        const QString item = QString::fromLatin1(name);
        if (QAction* action = m_menu.item(item))
            connect(action, &QAction::triggered, this, [this, item] { perform(item); });
    }
    // The new field is watched first, so its signals are connected, and refresh then reads the new
    // focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        watch(now);
        refresh();
    });
    // A clipboard change can only alter whether Paste is enabled, but a full refresh keeps one
    // code path.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &EditActions::refresh);
    refresh();
}

void EditActions::watch(QWidget* widget)
{
    QWidget* field = textFieldOf(widget);
    // Refocusing the same field returns early, so its signals are never connected twice and one
    // change causes one refresh.
    if (field == m_watched)
        return;
    // disconnect(this) removes only the old field's connections to this object; m_watched being a
    // QPointer, a field already deleted reads as null and is skipped.
    if (m_watched)
        m_watched->disconnect(this);
    m_watched = field;
    // An editable combo box arrives here as its QLineEdit, via textFieldOf.
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        connect(line, &QLineEdit::selectionChanged, this, &EditActions::refresh);
        connect(line, &QLineEdit::textChanged, this, &EditActions::refresh);
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        connect(text, &QTextEdit::copyAvailable, this, &EditActions::refresh);
        connect(text, &QTextEdit::undoAvailable, this, &EditActions::refresh);
        connect(text, &QTextEdit::textChanged, this, &EditActions::refresh);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        connect(plain, &QPlainTextEdit::copyAvailable, this, &EditActions::refresh);
        connect(plain, &QPlainTextEdit::undoAvailable, this, &EditActions::refresh);
        connect(plain, &QPlainTextEdit::textChanged, this, &EditActions::refresh);
    }
}

void EditActions::refresh()
{
    // Everything starts false, so with no focused text field all six items end up disabled.
    bool undo = false, cut = false, copy = false, paste = false, all = false;
    QWidget* field = textFieldOf(QApplication::focusWidget());
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        const bool editable = !line->isReadOnly();
        undo = editable && line->isUndoAvailable();
        // Copy needs Normal echo mode, so password-style fields never offer Copy, and Cut follows
        // Copy so hidden text cannot leave by either.
        copy = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        cut = copy && editable;
        paste = editable && clipboardHasText();
        all = !line->text().isEmpty();
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        const bool editable = !text->isReadOnly();
        undo = editable && text->document()->isUndoAvailable();
        copy = text->textCursor().hasSelection();
        cut = copy && editable;
        paste = editable && clipboardHasText();
        all = !text->document()->isEmpty();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        const bool editable = !plain->isReadOnly();
        undo = editable && plain->document()->isUndoAvailable();
        copy = plain->textCursor().hasSelection();
        cut = copy && editable;
        paste = editable && clipboardHasText();
        all = !plain->document()->isEmpty();
    }
    // Every item is dereferenced without a check: the menu must hold all six, as ProgramMenu's
    // constructor adds them.
    m_menu.item("EditUndo")->setEnabled(undo);
    m_menu.item("EditCut")->setEnabled(cut);
    m_menu.item("EditCopy")->setEnabled(copy);
    m_menu.item("EditPaste")->setEnabled(paste);
    // Delete shares Cut's condition: a selection in an editable field.
    m_menu.item("EditClear")->setEnabled(cut);
    m_menu.item("EditSelectAll")->setEnabled(all);
}

void EditActions::perform(const QString& item)
{
    QWidget* field = textFieldOf(QApplication::focusWidget());
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // With no selection del() removes the character after the cursor, but Delete is only
        // enabled while text is selected.
        if (item == "EditUndo") line->undo();
        else if (item == "EditCut") line->cut();
        else if (item == "EditCopy") line->copy();
        else if (item == "EditPaste") line->paste();
        else if (item == "EditClear") line->del();
        else if (item == "EditSelectAll") line->selectAll();
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        if (item == "EditUndo") text->undo();
        else if (item == "EditCut") text->cut();
        else if (item == "EditCopy") text->copy();
        else if (item == "EditPaste") text->paste();
        else if (item == "EditClear") text->textCursor().removeSelectedText();
        else if (item == "EditSelectAll") text->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        if (item == "EditUndo") plain->undo();
        else if (item == "EditCut") plain->cut();
        else if (item == "EditCopy") plain->copy();
        else if (item == "EditPaste") plain->paste();
        else if (item == "EditClear") plain->textCursor().removeSelectedText();
        else if (item == "EditSelectAll") plain->selectAll();
    }
    // Refreshing right away shows the field's new state even when the action emits no signal that
    // refresh is connected to.
    refresh();
}
