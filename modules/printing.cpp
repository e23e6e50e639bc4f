// Printing (help/PrintingModule.h), built as orvanta-printing.so.
#include "platform/PrintingModule.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// HighResolution makes the printer use the device's own resolution instead of the screen's.
QPrinter* newPrinter() { return new QPrinter(QPrinter::HighResolution); }
// Printers are freed by the same library that made them.
void deletePrinter(QPrinter* printer) { delete printer; }
// QPrinter is a QPagedPaintDevice, so painting goes straight to the printer.
QPagedPaintDevice* device(QPrinter* printer) { return printer; }
void setFullPage(QPrinter* printer, bool full) { printer->setFullPage(full); }
// Only the Error and Aborted states count as failure; Idle and Active do not.
bool failed(const QPrinter* printer)
{
    return printer->printerState() == QPrinter::Error || printer->printerState() == QPrinter::Aborted;
}
// Both dialogs are modal and return true only when the user accepts.
bool pageSetupDialog(QWidget* parent, QPrinter* printer)
{
    QPageSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
bool printDialog(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

const PrintingModuleApi kApi{PrintingModuleApi::kVersion, newPrinter, deletePrinter, device, setFullPage, failed,
                             pageSetupDialog, printDialog};
} // namespace

extern "C" __attribute__((visibility("default"))) const PrintingModuleApi* orvanta_printing_module() { return &kApi; }
