#include "frame/MenuBarRows.h"

#include <QMenu>
#include <QPainter>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace {

// The style draws a line at the foot of every item and of the empty area, which together close the
// bar. Above the last row it is painted over, so the rows read as one bar.
void coverFootLine(QMenuBar* row)
{
    if (row->actions().isEmpty())
        return;
    // The line lies on the items' last pixel row, or half a pixel above it on a scaled screen.
    const int top = row->actionGeometry(row->actions().first()).bottom() - 1;
    QPainter painter(row);
    painter.fillRect(0, top, row->width(), row->height() - top, row->palette().window());
}

// A row after the first.
class FurtherRow : public QMenuBar {
public:
    explicit FurtherRow(QWidget* parent) : QMenuBar(parent) { setNativeMenuBar(false); }
    bool last = true;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMenuBar::paintEvent(event);
        if (!last)
            coverFootLine(this);
    }
};

} // namespace

MenuBarRows::MenuBarRows(QWidget* parent) : QMenuBar(parent) { setNativeMenuBar(false); }

void MenuBarRows::appendMenu(QMenu* menu)
{
    m_menus << menu->menuAction();
    m_widths.clear();
    // A new caption measures anew.
    connect(menu->menuAction(), &QAction::changed, this, [this] { m_widths.clear(); });
    m_placed.clear();
    addAction(menu->menuAction());
    for (QMenuBar* row : std::as_const(m_rows))
        row->clear();
}

int MenuBarRows::itemWidth(QAction* menu) const
{
    // As the menu bar sizes its items.
    QStyleOptionMenuItem option;
    initStyleOption(&option, menu);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, menu->text());
    return style()->sizeFromContents(QStyle::CT_MenuBarItem, &option, text, this).width();
}

QList<int> MenuBarRows::rowLengths(int width) const
{
    const int frame = style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this);
    const int spacing = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
    const int start = frame + margin + spacing;
    const int end = width - frame - margin; // an item's right edge stays left of this
    if (m_widths.size() != m_menus.size() || m_widthsFont != font() || m_widthsDpi != logicalDpiX()
        || m_widthsStyle != style()) {
        m_widths.clear();
        for (QAction* menu : m_menus)
            m_widths << itemWidth(menu);
        m_widthsFont = font();
        m_widthsDpi = logicalDpiX();
        m_widthsStyle = style();
    }
    QList<int> lengths;
    int x = start;
    for (const int w : std::as_const(m_widths)) {
        if (lengths.isEmpty() || (x + w > end && x > start)) {
            lengths << 0;
            x = start;
        }
        ++lengths.last();
        x += w + spacing;
    }
    return lengths;
}

QList<QMenuBar*> MenuBarRows::furtherRows() const { return m_rows; }

int MenuBarRows::rowHeight() const { return QMenuBar::heightForWidth(width()); }

int MenuBarRows::heightForWidth(int width) const
{
    return rowHeight() * std::max<qsizetype>(1, rowLengths(width).size());
}

void MenuBarRows::placeRows(int width)
{
    const QList<int> lengths = rowLengths(width);
    if (lengths != m_placed) {
        m_placed = lengths;
        QMenuBar::clear();
        for (QMenuBar* row : std::as_const(m_rows))
            row->clear();
        // The further rows lie over the lower part of this bar but belong to its window, as menu bars of
        // their own: assistive technology lists a window's menu bars, not bars inside a menu bar.
        QWidget* holder = parentWidget() ? parentWidget() : this;
        while (m_rows.size() < lengths.size() - 1)
            m_rows << new FurtherRow(holder);
        int next = 0;
        for (int r = 0; r < lengths.size(); ++r) {
            QMenuBar* row = r == 0 ? static_cast<QMenuBar*>(this) : m_rows[r - 1];
            for (int i = 0; i < lengths[r]; ++i)
                row->addAction(m_menus[next++]);
        }
    }
    const int height = rowHeight();
    const QPoint origin = m_rows.isEmpty() || m_rows[0]->parentWidget() == this ? QPoint(0, 0) : pos();
    for (int r = 0; r < m_rows.size(); ++r) {
        m_rows[r]->setGeometry(QRect(origin + QPoint(0, height * (r + 1)), QSize(width, height)));
        m_rows[r]->raise();
        m_rows[r]->setVisible(r + 1 < lengths.size());
        static_cast<FurtherRow*>(m_rows[r])->last = r + 2 >= lengths.size();
    }
}

void MenuBarRows::paintEvent(QPaintEvent* event)
{
    QMenuBar::paintEvent(event);
    if (m_placed.size() > 1)
        coverFootLine(this);
}

void MenuBarRows::resizeEvent(QResizeEvent* event)
{
    placeRows(event->size().width());
    QMenuBar::resizeEvent(event);
}

void MenuBarRows::moveEvent(QMoveEvent* event)
{
    QMenuBar::moveEvent(event);
    // The further rows follow; before the first resize there are none.
    if (!m_placed.isEmpty())
        placeRows(width());
}
