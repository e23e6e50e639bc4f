#include "platform/Controls.h"

#include "logic/text/TextNumbers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTextEdit>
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
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty())
        return showToolTipIfCut(event, this, shownText() != text(), text());
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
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
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && !isEditable())
        return showToolTipIfCut(event, this, shownText() != currentText(), currentText());
    return QComboBox::event(event);
}

void ElidedComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

Rectangle::Rectangle(QWidget* parent) : QWidget(parent) {}

void Rectangle::setFillColor(const QColor& color)
{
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
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

// What assistive technology sees of a canvas that takes clicks: a button that can be pressed.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(Canvas* canvas) : QAccessibleWidget(canvas, QAccessible::Button) {}

    QStringList actionNames() const override
    {
        return canvas()->mouseUpHandler ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && canvas()->isEnabled())
            canvas()->press();
    }

private:
    Canvas* canvas() const { return static_cast<Canvas*>(widget()); }
};

QAccessibleInterface* canvasAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("Canvas") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<Canvas*>(object));
    return nullptr;
}

} // namespace

namespace {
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
    static const bool accessible = [] {
        QAccessible::installFactory(&canvasAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintHandler) {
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
    const QPoint middle = rect().center();
    if (mouseDownHandler && mouseDownHandler(middle.x(), middle.y()) && mouseUpHandler)
        mouseUpHandler(middle.x(), middle.y());
}

void Canvas::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Canvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void Canvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    m_pressAccepted = mouseDownHandler && mouseDownHandler(event->position().toPoint().x(), event->position().toPoint().y());
    event->setAccepted(m_pressAccepted);
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressAccepted && mouseUpHandler)
        mouseUpHandler(event->position().toPoint().x(), event->position().toPoint().y());
    m_pressAccepted = false;
}

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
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
    setColumnCount(1);
}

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
        const double percent = column < m_percent.size() ? m_percent[column] : (m_percent.isEmpty() ? 100.0 : 0.0);
        if (percent <= 0.0) {
            setColumnHidden(column, true);
        } else {
            setColumnHidden(column, false);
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
    if (row >= 0 && row < rowCount())
        removeRow(row);
}

void ListBox::DeleteAllRows() { setRowCount(0); }

QString ListBox::Cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void ListBox::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    if (column >= columnCount()) {
        setColumnCount(column + 1);
        applyWidths();
    }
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
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

void placeBefore(QWidget* control, QWidget* next)
{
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

namespace {

// A field, combo box, spin box, list, text or button: a kind of control that may need a label.
bool mayNeedLabel(QWidget* control)
{
    return qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)
           || qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)
           || qobject_cast<QAbstractItemView*>(control) || qobject_cast<QTextEdit*>(control)
           || qobject_cast<QPlainTextEdit*>(control);
}

// Whether `control` is one a screen reader needs a label for, and has none: no accessible name, no
// caption of its own, no label tied to it.
bool needsLabel(QWidget* control)
{
    if (!mayNeedLabel(control) || control->focusPolicy() == Qt::NoFocus || !control->accessibleName().isEmpty())
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty())
        return false;
    if (QWidget* parent = control->parentWidget())
        for (QObject* sibling : parent->children())
            if (auto* label = qobject_cast<QLabel*>(sibling); label && label->buddy() == control)
                return false;
    return true;
}

// A label's text as words: a run of dashes or dots drawn as a rule between words is left out.
QString plainText(const QLabel* label)
{
    QString text = label->textFormat() == Qt::RichText
                                 || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))
                             ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                             : label->text();
    static const QRegularExpression rule(QStringLiteral("[-_=.~*]{3,}"));
    return text.replace(rule, QStringLiteral(" ")).simplified();
}

// How far `label` lies from where a label of `control` would be (both in window coordinates), or -1 when
// it is not in such a place: ending at most kBeside pixels to the left on the same row, ending at most
// kAbove pixels above it and over it for at least half the narrower width, or, for a button without a
// caption, under the button on its row.
int labelDistance(QRect label, QRect control, bool uncaptionedButton)
{
    constexpr int kBeside = 16;
    constexpr int kAbove = 8;
    const int middle = label.center().y();
    const bool sameRow = middle >= control.top() && middle <= control.bottom();
    if (sameRow && label.right() < control.left() && control.left() - label.right() - 1 <= kBeside)
        return control.left() - label.right() - 1;
    const int overlap = std::min(label.right(), control.right()) - std::max(label.left(), control.left()) + 1;
    if (label.bottom() < control.top() && control.top() - label.bottom() - 1 <= kAbove
        && overlap * 2 >= std::min(label.width(), control.width()))
        return control.top() - label.bottom() - 1;
    if (uncaptionedButton && sameRow && overlap > 0)
        return 0;
    return -1;
}

// Names the control it watches when that first shows: its window's labels are all in place by then.
class NameOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            nameFromNeighbouringLabel(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

} // namespace

QLabel* nameFromNeighbouringLabel(QWidget* control)
{
    if (!needsLabel(control))
        return nullptr;
    QWidget* window = control->window();
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    const bool uncaptionedButton = qobject_cast<QAbstractButton*>(control) != nullptr;
    QLabel* nearest = nullptr;
    int nearestDistance = -1;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || plainText(label).isEmpty())
            continue;
        const int distance = labelDistance(QRect(label->mapTo(window, QPoint(0, 0)), label->size()), place,
                                           uncaptionedButton);
        if (distance >= 0 && (nearestDistance < 0 || distance < nearestDistance)) {
            nearest = label;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return nullptr;
    // A buddy turns an ampersand in the label into a shortcut; such a label keeps its text as it is shown.
    // A label already tied to one control names the others by their accessible name, and so does any
    // label of a list or table (assistive technology reads no label tied to those).
    if (nearest->parentWidget() == control->parentWidget() && !nearest->buddy()
        && !qobject_cast<QAbstractItemView*>(control)
        && !nearest->text().contains(QLatin1Char('&')))
        nearest->setBuddy(control);
    else
        control->setAccessibleName(plainText(nearest));
    return nearest;
}

void nameFromLabelWhenShown(QWidget* control)
{
    if (!mayNeedLabel(control))
        return;
    static NameOnShow* const watcher = new NameOnShow(qApp);
    control->installEventFilter(watcher);
}
