#include "logic/help/HelpPageLayout.h"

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

struct Line {
    const QTextLayout* layout; // the paragraph it belongs to
    int index;                 // its line within the paragraph
    qreal top;
    qreal bottom;
    QString text;
};

// The range of the laid-out document (device units) that one sheet shows, and the lines in it.
struct Slice {
    qreal top = 0;
    qreal bottom = 0;
    QList<Line> lines;
};

QList<Line> linesOf(QTextDocument& document)
{
    QList<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        // Line places are relative to the paragraph's own place, which lies inside its margins.
        const qreal blockTop = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = blockTop + line.y();
            lines.append({layout, i, top, top + line.height(),
                          block.text().mid(line.textStart(), line.textLength()).trimmed()});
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
        if (!empty && line.bottom - current.top > height) {
            current.bottom = line.top;
            slices.append(current);
            current = Slice{};
            empty = true;
        }
        if (empty) {
            current.top = line.top;
            empty = false;
        }
        current.bottom = line.bottom;
        current.lines.append(line);
    }
    if (!empty || slices.isEmpty())
        slices.append(current);
    return slices;
}

} // namespace

QList<PrintedSheet> printSheets(QPainter& painter, const std::function<bool()>& newSheet, const QTextDocument& text,
                                const HelpPageLayout& layout, const QString& timeStamp)
{
    QPaintDevice* device = painter.device();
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

    QList<PrintedSheet> sheets;
    for (qsizetype i = 0; i < slices.size(); ++i) {
        const Slice& slice = slices[i];
        const bool last = i == slices.size() - 1;

        // Only this sheet's lines are drawn, one by one: drawing whole paragraphs under a clip would also
        // put the line before the sheet's first one into the output, above the top margin, where a clip
        // hides it on screen but not from a PDF's text.
        painter.save();
        painter.translate(column.left() * toX, column.top() * toY - slice.top);
        painter.setPen(Qt::black);
        PrintedSheet sheet;
        for (const Line& line : slice.lines) {
            line.layout->lineAt(line.index).draw(&painter, line.layout->position());
            sheet.lines.append(line.text);
        }
        painter.restore();

        sheet.number = int(i) + 1;
        sheet.footerBaseline = layout.footerBaseline(last);
        painter.save();
        painter.setFont(HelpPageLayout::footerFont());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(HelpPageLayout::kPageNumberX * toX, sheet.footerBaseline * toY),
                         HelpPageLayout::pageLabel(sheet.number));
        painter.drawText(QPointF(HelpPageLayout::kTimeStampX * toX, sheet.footerBaseline * toY), timeStamp);
        painter.restore();
        sheets.append(sheet);

        if (!last && !newSheet())
            break;
    }
    return sheets;
}
