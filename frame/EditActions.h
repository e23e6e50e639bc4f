#pragma once
// The Edit menu acts on the text field that has the keyboard focus, and each item is enabled only
// where it can act (Undo when there is something to undo, Cut and Delete on a selection in an
// editable field, Copy on a selection, Paste into an editable field when the clipboard holds text).

#include <QObject>
#include <QPointer>

class ProgramMenu;
class QWidget;

class EditActions : public QObject {
    Q_OBJECT
public:
    EditActions(ProgramMenu& menu, QObject* parent = nullptr);
    // Recomputes the enabled state of the Edit items for the focused widget.
    void refresh();

private:
    void watch(QWidget* widget);
    void perform(const QString& itemName);
    ProgramMenu& m_menu;
    QPointer<QWidget> m_watched;
};
