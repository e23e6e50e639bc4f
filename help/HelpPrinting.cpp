/*
 * Page setup and help printing through a printing module loaded on first use. A page setup is kept
 * as text of key=value parts: paper key, size and margins in points, and orientation.
 * pageSetupText writes that text, and pageLayoutFromText reads it back, rejecting sizes outside 72
 * … 14400 points. pageSetup and printHelp each make a fresh printer, load the stored setup into it
 * and show the platform's dialog. pageSetup writes an accepted dialog's result back into the
 * caller's string. printHelp prints the Help window's document with printSheets. Failure messages
 * go to the active window, or else to the help window.
 */
#include "help/HelpPrinting.h"

#include "help/Help.h"
#include "logic/help/HelpPageLayout.h"
#include "platform/PrintingModule.h"
#include "platform/Platform.h"
#include "logic/text/TextNumbers.h"

#include <QApplication>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextEdit>

namespace HelpPrinting {
namespace {

QWidget* dialogParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return Help::existing();
}

// Loads the stored setup into `printer`; false when there is none or it describes no usable paper.
bool applyStoredSetup(const QString& stored, QPagedPaintDevice& printer)
{
    if (stored.isEmpty())
        return false;
    // Unreadable text and a layout the printer refuses both give false, and the printer then keeps
    // its own defaults.
    const std::optional<QPageLayout> layout = pageLayoutFromText(stored);
    return layout && printer.setPageLayout(*layout);
}

// The printing module, loaded at the first use; nothing, after telling why, when it cannot be loaded.
const PrintingModuleApi* printing()
{
    QString why;
    const PrintingModuleApi* api = PrintingModule::api(&why);
    if (!api)
        Platform::message(dialogParent(), QStringLiteral("Printing is not available: the program's printing module "
                                                         "could not be loaded.\n\n%1").arg(why));
    return api;
}

} // namespace

QString pageSetupText(const QPageLayout& layout)
{
    const QPageSize size = layout.pageSize();
    const QSizeF inPoints = size.size(QPageSize::Point);
    const QMarginsF m = layout.margins(QPageLayout::Point);
    // For example
    // "paper=Letter;width=612.00;height=792.00;orientation=portrait;margins=36.00,36.00,36.00,36.00".
    return QStringLiteral("paper=%1;width=%2;height=%3;orientation=%4;margins=%5,%6,%7,%8")
        .arg(size.key())
        .arg(fixedText(inPoints.width(), 2), fixedText(inPoints.height(), 2))
        .arg(layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))
        .arg(fixedText(m.left(), 2), fixedText(m.top(), 2), fixedText(m.right(), 2), fixedText(m.bottom(), 2));
}

std::optional<QPageLayout> pageLayoutFromText(const QString& text)
{
    QString paper;
    qreal width = 0, height = 0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
    // Parts without '=' and unknown keys are skipped, and a repeated key keeps its last value. A
    // missing width or height stays 0 and fails the range check below.
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = part.left(equals).trimmed();
        const QString value = part.mid(equals + 1).trimmed();
        if (key == u"paper") {
            paper = value;
        } else if (key == u"width") {
            width = numericValue(value);
        } else if (key == u"height") {
            height = numericValue(value);
        } else if (key == u"orientation") {
            orientation = value == u"landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        } else if (key == u"margins") {
            const QStringList v = value.split(u',');
            // Margins need exactly four values; otherwise they stay zero.
            if (v.size() == 4)
                margins = QMarginsF(numericValue(v[0]), numericValue(v[1]), numericValue(v[2]), numericValue(v[3]));
        }
    }
    // Anything from a postcard to a large poster; outside that the text is not a page setup of ours.
    if (!(width >= 72 && height >= 72 && width <= 14400 && height <= 14400))
        return std::nullopt;
    // One negative margin drops all four to zero.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        margins = QMarginsF();
    // FuzzyMatch lets a size close to a standard paper become that paper; the stored paper text is
    // given as the size's name.
    const QPageSize size(QSizeF(width, height), QPageSize::Point, paper, QPageSize::FuzzyMatch);
    if (!size.isValid())
        return std::nullopt;
    QPageLayout layout(size, orientation, QMarginsF(), QPageLayout::Point);
    layout.setMode(QPageLayout::StandardMode);
    // In standard mode, margins the page cannot hold are refused, and the layout then falls back
    // to none.
    if (!layout.setMargins(margins))
        layout.setMargins(QMarginsF());
    return layout;
}

QString timeStamp(const QDateTime& moment)
{
    // Uses the default locale's short formats, time first and then date.
    const QLocale locale;
    return locale.toString(moment.time(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(moment.date(), QLocale::ShortFormat);
}

void pageSetup(QString& setup)
{
    const PrintingModuleApi* api = printing();
    if (!api)
        return;
    const PrintingModule::Printer printer = PrintingModule::newPrinter(*api);
    QPagedPaintDevice& device = *api->device(printer.get());
    // The result is ignored: with no usable stored setup the printer simply starts from its own
    // defaults.
    applyStoredSetup(setup, device);
    // The stored text changes only when the dialog is accepted.
    if (Platform::services().pageSetupDialog(dialogParent(), *printer))
        setup = pageSetupText(device.pageLayout());
}

void printHelp(const QString& setup)
{
    // Taken when Print Help starts, before any dialog is shown.
    const QString stamp = timeStamp(QDateTime::currentDateTime());

    const PrintingModuleApi* api = printing();
    if (!api)
        return;
    const PrintingModule::Printer printer = PrintingModule::newPrinter(*api);
    QPagedPaintDevice& device = *api->device(printer.get());
    // Whether a stored setup was applied is passed on to the page layout.
    const bool setupStored = applyStoredSetup(setup, device);
    if (!Platform::services().printDialog(dialogParent(), *printer))
        return;

    Help& help = Help::ref();

    // The layout is measured from the paper's corner, on the paper the print dialog settled on.
    api->setFullPage(printer.get(), true);
    HelpPageLayout layout;
    // The full paper size in points, read after full-page mode, which measures from the paper's
    // corner.
    layout.page = device.pageLayout().fullRectPoints().size();
    layout.pageSetupStored = setupStored;

    QPainter painter;
    // A painter that cannot start on the device ends printing with a message.
    if (!painter.begin(&device)) {
        Platform::message(dialogParent(), QStringLiteral("The help could not be printed. Please check the printer "
                                                         "and try again."));
        return;
    }
    // newPage returning false makes printSheets stop early.
    printSheets(painter, [&device] { return device.newPage(); }, *help.EditField1->document(), layout, stamp);
    painter.end();
    // Checked after the painter ends, so failures while drawing or finishing the job are also
    // reported.
    if (api->failed(printer.get()))
        Platform::message(dialogParent(), QStringLiteral("The help could not be printed completely. Please check "
                                                         "the printer and try again."));
}

} // namespace HelpPrinting
