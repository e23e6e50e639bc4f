/*
 * Provides Qt widgets and helpers used by the main window. Labels, and combo boxes that cannot be
 * edited, cut long text with an ellipsis and then show the whole text as a tooltip. Canvas hands
 * its painting, mouse and Enter presses to handler functions set from outside, and an
 * accessibility factory, installed when the first Canvas is made, presents it as a pressable
 * button. ListBox is a single-select table read and written cell by cell, whose column widths are
 * percentages of the viewport reapplied on each resize. Accessibility events pass through
 * announceAccessibly, which uses a replaceable announcer.
 */
#include "platform/Controls.h"

#include "logic/text/TextNumbers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>

namespace {
// Shows `whole` as the tooltip of `widget` when `cut` says the text is drawn cut short; otherwise none.
bool showToolTipIfCut(QEvent* event, QWidget* widget, bool cut, const QString& whole)
{
    // Callers pass only ToolTip events, so the cast to QHelpEvent holds. Returning true marks the
    // event handled, so the base class shows no tooltip of its own.
    auto* help = static_cast<QHelpEvent*>(event);
    if (cut)
        QToolTip::showText(help->globalPos(), whole, widget);
    else
        QToolTip::hideText();
    return true;
}
} // namespace

QString ElidedLabel::shownText() const
{
    // Equal to text() when the text fits, which is what event compares to decide on a tooltip.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event)
{
    // A tooltip set on the label takes precedence; the cut text becomes one only when none is set.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty())
        return showToolTipIfCut(event, this, shownText() != text(), text());
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Draws the elided text in place of QLabel's own painting, keeping the label's alignment,
    // palette and enabled state.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

QRect ElidedComboBox::textRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label is drawn a pixel in from each side of the edit field.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

QString ElidedComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect().width());
}

bool ElidedComboBox::event(QEvent* event)
{
    // An editable box shows its text in a line edit, so it gets no tooltip here.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && !isEditable())
        return showToolTipIfCut(event, this, shownText() != currentText(), currentText());
    return QComboBox::event(event);
}

void ElidedComboBox::paintEvent(QPaintEvent* event)
{
    // An editable box keeps the base painting, since its line edit draws the text.
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn first, then the label with currentText swapped for the elided
    // text.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

Rectangle::Rectangle(QWidget* parent) : QWidget(parent) {}

void Rectangle::setFillColor(const QColor& color)
{
    // An unchanged colour causes no repaint.
    if (m_fill == color)
        return;
    m_fill = color;
    update();
}

QColor Rectangle::shownFillColor() const
{
    if (isEnabled())
        return m_fill;
    // Grey of the fill's own lightness, halfway to the disabled background: a highlighted box still
    // stands out a little, in no colour.
    const QColor background = palette().color(QPalette::Disabled, QPalette::Window);
    // For example, a fill of grey level 200 over a background of 100 gives 150.
    const int grey = (qGray(m_fill.rgb()) + qGray(background.rgb())) / 2;
    return QColor(grey, grey, grey);
}

QColor Rectangle::shownBorderColor() const
{
    return isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText);
}

void Rectangle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), shownFillColor());
    painter.setPen(QPen(shownBorderColor(), 1));
    // A 1-pixel pen draws one pixel past the rectangle's right and bottom, so the rectangle is
    // shrunk by one to keep the border inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

// What assistive technology sees of a canvas that takes clicks: a button that can be pressed.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(Canvas* canvas) : QAccessibleWidget(canvas, QAccessible::Button) {}

    QStringList actionNames() const override
    {
        // The press action is offered only when a mouse-up handler is set.
        return canvas()->mouseUpHandler ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& action) override
    {
        // A disabled canvas ignores the action.
        if (action == pressAction() && canvas()->isEnabled())
            canvas()->press();
    }

private:
    Canvas* canvas() const { return static_cast<Canvas*>(widget()); }
};

// Answers only for objects of class name "Canvas". Returning nullptr lets Qt find an interface for
// every other object.
QAccessibleInterface* canvasAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("Canvas") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<Canvas*>(object));
    return nullptr;
}

} // namespace

namespace {
// When set, accessibility events go here instead of to QAccessible::updateAccessibility.
void (*g_announcer)(QAccessibleEvent&) = nullptr;
} // namespace

void announceAccessibly(QAccessibleEvent& event)
{
    if (g_announcer)
        g_announcer(event);
    else
        QAccessible::updateAccessibility(&event);
}

void setAccessibleAnnouncer(void (*announcer)(QAccessibleEvent&)) { g_announcer = announcer; }

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    // A function-local static, so the factory is installed once, with the first Canvas made.
    static const bool accessible = [] {
        QAccessible::installFactory(&canvasAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    // Neither filled nor opaque, so whatever lies behind shows wherever the paint handler draws
    // nothing.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintHandler) {
        // Saved and restored, so pen or font changes made by the handler do not reach the focus
        // frame.
        painter.save();
        paintHandler(painter);
        painter.restore();
    }
    if (hasFocus()) {
        // A frame in the highlight colour just inside the border, plain enough to see on any fill.
        painter.setPen(QPen(palette().color(QPalette::Highlight).darker(130), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

void Canvas::press()
{
    // Clicks at the centre. The up handler runs only when the down handler accepts, as with the
    // mouse.
    const QPoint middle = rect().center();
    if (mouseDownHandler && mouseDownHandler(middle.x(), middle.y()) && mouseUpHandler)
        mouseUpHandler(middle.x(), middle.y());
}

void Canvas::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeats are ignored, so holding Enter gives one press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Canvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Repainted to show or hide the focus frame.
    update();
}

void Canvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    // The down handler's answer decides whether the release reaches the up handler. A rejected
    // press is left unaccepted, so it goes on to the parent.
    m_pressAccepted = mouseDownHandler && mouseDownHandler(event->position().toPoint().x(), event->position().toPoint().y());
    event->setAccepted(m_pressAccepted);
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressAccepted && mouseUpHandler)
        mouseUpHandler(event->position().toPoint().x(), event->position().toPoint().y());
    // Cleared after each release, so a later release without an accepted press does nothing.
    m_pressAccepted = false;
}

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // Holding a button emits clicked repeatedly, so up or down keeps firing.
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    // Reached by Tab (and pressed with Enter), not focused by a click, so a click looks as it did.
    m_up->setFocusPolicy(Qt::TabFocus);
    m_down->setFocusPolicy(Qt::TabFocus);
    setNames(QStringLiteral("Up"), QStringLiteral("Down"));
    connect(m_up, &QToolButton::clicked, this, &UpDownArrows::up);
    connect(m_down, &QToolButton::clicked, this, &UpDownArrows::down);
}

void UpDownArrows::setNames(const QString& up, const QString& down)
{
    m_up->setAccessibleName(up);
    m_down->setAccessibleName(down);
    m_up->setToolTip(up);
    m_down->setToolTip(down);
}

void UpDownArrows::resizeEvent(QResizeEvent*)
{
    // The lower button takes any odd pixel: a height of 21 gives 10 and 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

ListBox::ListBox(QWidget* parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    // One column until setColumnWidths or setCell adds more.
    setColumnCount(1);
}

// One percentage per comma-separated part, read with numericValue. The column count grows to match
// but never shrinks.
void ListBox::setColumnWidths(const QString& percentages)
{
    m_percent.clear();
    for (const QString& part : percentages.split(u','))
        m_percent.append(numericValue(part.trimmed()));
    if (columnCount() < m_percent.size())
        setColumnCount(int(m_percent.size()));
    applyWidths();
}

void ListBox::setColumnAlignment(int column, Qt::Alignment alignment)
{
    m_alignment[column] = alignment;
    for (int row = 0; row < rowCount(); ++row)
        if (QTableWidgetItem* it = item(row, column))
            it->setTextAlignment(alignment | Qt::AlignVCenter);
}

void ListBox::applyWidths()
{
    const int width = viewport()->width();
    for (int column = 0; column < columnCount(); ++column) {
        // Columns beyond the list get 0 and are hidden, and with no list at all every column gets
        // 100. For example, two parts over three columns hide the third.
        const double percent = column < m_percent.size() ? m_percent[column] : (m_percent.isEmpty() ? 100.0 : 0.0);
        if (percent <= 0.0) {
            setColumnHidden(column, true);
        } else {
            setColumnHidden(column, false);
            // Measured against the viewport, so a 400-pixel viewport at 50 gives a width of 200.
            setColumnWidth(column, int(width * percent / 100.0));
        }
    }
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    applyWidths();
}

bool ListBox::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QModelIndex index = indexAt(static_cast<QHelpEvent*>(event)->pos());
        const QString text = index.isValid() ? Cell(index.row(), index.column()) : QString();
        // The room the cell's text has: its column less the margins the item view keeps on each side.
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const int room = visualRect(index).width() - 2 * margin;
        // A tooltip shows only when the text is wider than the room. An empty cell, or a point
        // outside any cell, hides it.
        return showToolTipIfCut(event, viewport(), !text.isEmpty() && fontMetrics().horizontalAdvance(text) > room, text);
    }
    return QTableWidget::viewportEvent(event);
}

void ListBox::AddRow(const QString& text)
{
    const int row = rowCount();
    insertRow(row);
    setCell(row, 0, text);
}

void ListBox::RemoveRow(int row)
{
    // A row outside the table is ignored.
    if (row >= 0 && row < rowCount())
        removeRow(row);
}

void ListBox::DeleteAllRows() { setRowCount(0); }

QString ListBox::Cell(int row, int column) const
{
    // Out of range, or a cell with no item, gives empty text, so reading past a row's end yields
    // an empty string.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void ListBox::setCell(int row, int column, const QString& text)
{
    // The row must already exist. A missing column is added, and widths are reapplied so the new
    // column is sized.
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    if (column >= columnCount()) {
        setColumnCount(column + 1);
        applyWidths();
    }
    // The new item replaces any earlier one in the cell. It takes the column's alignment from
    // setColumnAlignment, or left alignment by default.
    auto* it = new QTableWidgetItem(text);
    it->setTextAlignment(m_alignment.value(column, Qt::AlignLeft) | Qt::AlignVCenter);
    setItem(row, column, it);
}

QStringList ListBox::rowCells(int row, int columns) const
{
    QStringList cells;
    cells.reserve(columns);
    for (int j = 0; j < columns; ++j)
        cells << Cell(row, j);
    return cells;
}

void ListBox::setRowCells(int row, const QStringList& cells)
{
    for (int j = 0; j < cells.size(); ++j)
        if (j == 0 || !cells[j].isEmpty() || !Cell(row, j).isEmpty())
            setCell(row, j, cells[j]);
}

void ListBox::setRows(const QList<QStringList>& rows)
{
    // Painting is held off while rebuilding. Going to zero rows first drops every old item before
    // the new count is set.
    setUpdatesEnabled(false);
    setRowCount(0);
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        setRowCells(r, rows[r]);
    setUpdatesEnabled(true);
}

int ListBox::ListIndex() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    // Selection is single, so the first range's top row is the selected row. The result is -1 when
    // nothing is selected.
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void ListBox::setListIndex(int row)
{
    if (row < 0 || row >= rowCount()) {
        // The current row stays: the arrow keys go on from the row last picked.
        clearSelection();
        return;
    }
    selectRow(row);
}

void setComboText(QComboBox* box, const QString& text)
{
    // With signals blocked, nothing reacts to the change. findText gives -1 when no item matches,
    // which clears the index, and setEditText still shows the text in an editable box.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

void placeBefore(QWidget* control, QWidget* next)
{
    // Puts control below next in stacking and just before it in tab order. It walks back along the
    // focus chain past widgets that take no focus, then links the widget found to control. Nothing
    // is linked when the walk comes back to next or control.
    control->stackUnder(next);
    QWidget* previous = next->previousInFocusChain();
    while (previous != next && previous != control && previous->focusPolicy() == Qt::NoFocus)
        previous = previous->previousInFocusChain();
    if (previous != next && previous != control)
        QWidget::setTabOrder(previous, control);
}

void setBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

QLabel* labelFor(const QString& text, QWidget* control, const char* name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(control);
    // The accessible name drops '&' mnemonic markers and colons, so "&Tempo:" gives "Tempo".
    control->setAccessibleName(QString(text).remove(u'&').remove(u':'));
    return label;
}
