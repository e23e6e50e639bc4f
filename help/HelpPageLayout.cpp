/*
 * Paginates the help text for printing. It clones the document and lays it out on the print
 * device, then collects every laid-out line with its vertical extent. It groups the lines into
 * sheet-high slices and draws each slice through a clip, with a page label and the time stamp at
 * the footer baseline. Layout measures are in points and are scaled by the device's dpi/72. The
 * caller's newSheet callback advances the device between sheets. The returned list records each
 * sheet's number, footer baseline and line texts.
 */
#include "help/HelpPageLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

QFont HelpPageLayout::footerFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(10);
    font.setBold(true);
    return font;
}

QString HelpPageLayout::pageLabel(int number) { return QStringLiteral("page ") + QString::number(number); }

namespace {

// One laid-out line: top and bottom in document device units, and its trimmed text.
struct Line {
    qreal top;
    qreal bottom;
    QString text;
};

// The range of the laid-out document (device units) that one sheet shows.
struct Slice {
    qreal top = 0;
    qreal bottom = 0;
    QStringList lines;
};

// Walks the blocks in order, skipping hidden ones and ones without a layout, and adds each line's
// y to its block's top. The document must already be laid out.
QList<Line> linesOf(QTextDocument& document)
{
    QList<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        const qreal blockTop = document.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = blockTop + line.y();
            lines.append({top, top + line.height(), block.text().mid(line.textStart(), line.textLength()).trimmed()});
        }
    }
    return lines;
}

// Splits the lines into sheets of at most `height`; a line taller than a sheet gets a sheet of its own.
QList<Slice> slicesOf(const QList<Line>& lines, qreal height)
{
    QList<Slice> slices;
    Slice current;
    bool empty = true;
    for (const Line& line : lines) {
        // A slice's height runs from its first line's top to the new line's bottom. With height
        // 700 and 20-unit lines from 0, the line at 680–700 still fits, and the one at 700–720
        // opens the next slice.
        if (!empty && line.bottom - current.top > height) {
            // The closed slice ends where the next line begins, so the gap between them belongs to
            // the slice above.
            current.bottom = line.top;
            slices.append(current);
            current = Slice{};
            empty = true;
        }
        // An empty slice takes any line, which is how a line taller than a sheet gets a sheet to
        // itself.
        if (empty) {
            current.top = line.top;
            empty = false;
        }
        current.bottom = line.bottom;
        current.lines.append(line.text);
    }
    // An empty document still gives one empty slice, so one sheet with its footer is printed.
    if (!empty || slices.isEmpty())
        slices.append(current);
    return slices;
}

} // namespace

QList<PrintedSheet> printSheets(QPainter& painter, const std::function<bool()>& newSheet, const QTextDocument& text,
                                const HelpPageLayout& layout, const QString& timeStamp)
{
    QPaintDevice* device = painter.device();
    // Device units per point; at 600 dpi a point is 600/72 ≈ 8.33 units.
    const qreal toX = device->logicalDpiX() / 72.0;
    const qreal toY = device->logicalDpiY() / 72.0;
    const QRectF column = layout.textColumn();

    // Lay the text out for the device itself, so that its fonts keep their point sizes on paper.
    std::unique_ptr<QTextDocument> document(text.clone());
    document->documentLayout()->setPaintDevice(device);
    document->setDocumentMargin(0);
    document->setTextWidth(column.width() * toX);
    document->documentLayout()->documentSize(); // runs the layout

    const QList<Slice> slices = slicesOf(linesOf(*document), column.height() * toY);

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);

    QList<PrintedSheet> sheets;
    for (qsizetype i = 0; i < slices.size(); ++i) {
        const Slice& slice = slices[i];
        // The last sheet gets the last-page footer baseline, and no new sheet is requested after
        // it.
        const bool last = i == slices.size() - 1;

        painter.save();
        // Moves the slice's top to the column's top on paper; a slice starting at 5000 units is
        // drawn shifted up by 5000.
        painter.translate(column.left() * toX, column.top() * toY - slice.top);
        // Half a device unit inside the slice: the neighbouring sheets' lines touch its edges and stay out.
        context.clip = QRectF(0, slice.top + 0.5, column.width() * toX, qMax<qreal>(0, slice.bottom - slice.top - 1));
        // The whole document is drawn each time; only the clip limits it to this slice.
        document->documentLayout()->draw(&painter, context);
        painter.restore();

        PrintedSheet sheet;
        sheet.number = int(i) + 1;
        sheet.footerBaseline = layout.footerBaseline(last);
        sheet.lines = slice.lines;
        painter.save();
        painter.setFont(HelpPageLayout::footerFont());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(HelpPageLayout::kPageNumberX * toX, sheet.footerBaseline * toY),
                         HelpPageLayout::pageLabel(sheet.number));
        painter.drawText(QPointF(HelpPageLayout::kTimeStampX * toX, sheet.footerBaseline * toY), timeStamp);
        painter.restore();
        sheets.append(sheet);

        // If the device refuses a new sheet, drawing stops, and only the sheets drawn so far are
        // returned.
        if (!last && !newSheet())
            break;
    }
    return sheets;
}
