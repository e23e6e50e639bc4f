#pragma once
// Small controls and a builder that let window code read like its control tables: every control is
// created at its place in window coordinates, whatever group box it sits in.

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <functional>

class QPainter;
class QToolButton;

// Creates a T named `name` inside `parent`, at `place` given in the coordinates of `window`'s client
// area (`window` is the widget the places are measured from). Captions and labels are bold unless
// `bold` is false. A window names each input and each button without a caption itself (a label tied as
// its buddy, or an accessible name).
template <typename T>
T* placeControl(QWidget* window, QWidget* parent, const char* name, QRect place, bool bold = true)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    const QPoint origin = parent == window ? QPoint(0, 0) : parent->mapTo(window, QPoint(0, 0));
    control->setGeometry(place.translated(-origin));
    QFont font = control->font();
    font.setBold(bold);
    control->setFont(font);
    return control;
}

// A control made when it is first used rather than with its window: for a control hidden at start, so
// the window shows without paying for it. It reads like a pointer to the control. `make` creates it;
// `setUp` then runs with it in place (it may use this very member).
template <typename T>
class MadeOnUse {
public:
    void setMaker(std::function<T*()> make, std::function<void(T*)> setUp = {})
    {
        m_make = std::move(make);
        m_setUp = std::move(setUp);
    }
    T* get() const
    {
        if (!m_control) {
            m_control = m_make();
            if (m_setUp)
                m_setUp(m_control);
        }
        return m_control;
    }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }
    // The control once made, else nullptr; makes nothing.
    T* made() const { return m_control; }

private:
    std::function<T*()> m_make;
    std::function<void(T*)> m_setUp;
    mutable T* m_control = nullptr;
};

// Puts `control`, made after its neighbours, where it would have been made: just before `next` in the
// keyboard's focus order (skipping controls that take no focus) and under `next` on screen.
void placeBefore(QWidget* control, QWidget* next);

// A one-line label whose text, when it does not fit, ends in "…" where it is cut, and whose tooltip then
// shows the whole text. text() is always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The text as it is drawn.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
};

// A combo box whose shown text, when it does not fit, ends in "…" where it is cut, and whose tooltip then
// shows the whole text (as ElidedLabel does). currentText() is always the whole text.
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // The current text as it is drawn.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QRect textRect() const;
};

// A filled rectangle with a 1-pixel black border.
class Rectangle : public QWidget {
    Q_OBJECT
public:
    explicit Rectangle(QWidget* parent = nullptr);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    // The colours it is drawn in: its own while enabled; greyed, like the controls around it, while
    // disabled (in a disabled group box).
    QColor shownFillColor() const;
    QColor shownBorderColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill = Qt::white;
};

// A transparent drawing surface whose window routes painting and mouse presses to its handlers.
// One that takes keyboard focus shows it with a focus frame, and Return or Enter presses it as a click
// in its middle would; to assistive technology a canvas that takes clicks is a button whose name the
// window sets (setAccessibleName).
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);
    std::function<void(QPainter&)> paintHandler;
    // Returns true to receive the matching release.
    std::function<bool(int x, int y)> mouseDownHandler;
    std::function<void(int x, int y)> mouseUpHandler;
    // A press and release in the middle, as from the keyboard or assistive technology.
    void press();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_pressAccepted = false;
};

// A pair of small up and down arrows.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    // The buttons' names for assistive technology and their tooltips ("Up" and "Down" until set).
    void setNames(const QString& up, const QString& down);

signals:
    void up();
    void down();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// A list of rows of text cells, with column widths given in percent ("35%,10.5%,0%").
// Cells past the last column can still be stored and read; reading a cell that does not exist gives
// an empty text.
class ListBox : public QTableWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void setColumnWidths(const QString& percentages);
    void setColumnAlignment(int column, Qt::Alignment alignment);

    int RowCount() const { return rowCount(); }
    // Appends a row whose cell 0 is `text`.
    void AddRow(const QString& text);
    void RemoveRow(int row);
    void DeleteAllRows();
    QString Cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The first `columns` cells of a row.
    QStringList rowCells(int row, int columns) const;
    // Sets the cells of a row to `cells` (a cell that is empty and stays empty is left alone).
    void setRowCells(int row, const QStringList& cells);
    // Replaces every row with `rows`, drawn once.
    void setRows(const QList<QStringList>& rows);
    // The selected row, or -1.
    int ListIndex() const;
    void setListIndex(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A cell cut short by its column shows its whole text as a tooltip.
    bool viewportEvent(QEvent* event) override;

private:
    void applyWidths();
    QList<double> m_percent;
    QHash<int, Qt::Alignment> m_alignment;
};

class QAccessibleEvent;
// Tells assistive technology of a change (a new value, say). Tests may install a recorder in its place
// (nullptr restores the real one), since without a desktop session nothing would receive it.
void announceAccessibly(QAccessibleEvent& event);
void setAccessibleAnnouncer(void (*announcer)(QAccessibleEvent&));

// Shows `text` in the editable combo box `box` and selects the item that reads the same, or none when no
// item does, so that its drop-down and arrow keys start from what it shows. Runs no change handler.
void setComboText(QComboBox* box, const QString& text);

// Sets the bold flag of a widget's font.
void setBold(QWidget* widget, bool bold);

// For windows laid out by Qt's layouts: `control` named `name`.
template <typename T>
T* named(T* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}
// A label named `name` reading `text`, tied to `control` as its buddy; the control takes the text
// (without its "&" and ":") as the name a screen reader gives it.
QLabel* labelFor(const QString& text, QWidget* control, const char* name);
