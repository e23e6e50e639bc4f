#pragma once
// Where the printed help goes on a sheet, and the drawing of the help text sheet by sheet. Everything here
// is measured in points (1/72 inch) from the top left corner of the paper and draws onto any paint device,
// so it works the same for a printer, a PDF file or a test's recording device.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QTextDocument;

struct HelpPageLayout {
    // The paper, width × height in points, as it lies (landscape sheets are wider than high).
    QSizeF page;
    // True when the user's page setup is in force; the usable height then keeps a wider margin.
    bool pageSetupStored = false;

    static constexpr qreal kTextLeft = 36;
    static constexpr qreal kTextTop = 36;
    static constexpr qreal kPageNumberX = 40;
    static constexpr qreal kTimeStampX = 100;

    qreal usableWidth() const { return page.width() - 36; }
    qreal usableHeight() const { return page.height() - (pageSetupStored ? 36 : 24); }
    // The text column of every sheet: its height is the text block one sheet holds.
    QRectF textColumn() const { return {kTextLeft, kTextTop, usableWidth() - 36, usableHeight() - 60}; }
    // Baseline of the footer: the last sheet's sits lower than the others'.
    qreal footerBaseline(bool lastSheet) const { return lastSheet ? usableHeight() : usableHeight() - 16; }

    // Courier 10 point bold (any typewriter face where Courier is missing), drawn in black.
    static QFont footerFont();
    // "page 3"
    static QString pageLabel(int number);
};

// What went on one sheet.
struct PrintedSheet {
    int number = 0;
    qreal footerBaseline = 0; // points from the top of the paper
    QStringList lines;        // the help text's lines on this sheet, top to bottom
};

// Draws `text` in its own styling into the layout's text column, as many sheets as it needs, never cutting
// a line in half, each sheet with its page number and `timeStamp` at the foot. `painter` is active on the
// device to draw on; `newSheet` starts the next sheet and returns false when it could not.
QList<PrintedSheet> printSheets(QPainter& painter, const std::function<bool()>& newSheet, const QTextDocument& text,
                                const HelpPageLayout& layout, const QString& timeStamp);
