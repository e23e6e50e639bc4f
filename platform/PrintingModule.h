#pragma once
// Printing, in a module of its own (orvanta-printing.so, built from modules/printing.cpp) so that the
// program starts without the print libraries. The program draws on a printer as on any paged device
// and asks the module for the printer, its dialogs and its state.

#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

struct PrintingModuleApi {
    static constexpr int kVersion = 1;
    int version;
    // A printer at high resolution; given back to deletePrinter.
    QPrinter* (*newPrinter)();
    void (*deletePrinter)(QPrinter* printer);
    QPagedPaintDevice* (*device)(QPrinter* printer);
    // Page setup measured from the paper's corner instead of the printable area.
    void (*setFullPage)(QPrinter* printer, bool full);
    // The job ended in an error or was aborted.
    bool (*failed)(const QPrinter* printer);
    // The desktop's dialogs; true when the user accepted.
    bool (*pageSetupDialog)(QWidget* parent, QPrinter* printer);
    bool (*printDialog)(QWidget* parent, QPrinter* printer);
};

extern "C" const PrintingModuleApi* orvanta_printing_module();

namespace PrintingModule {
inline const QString kFileName = QStringLiteral("orvanta-printing.so");
// The module's functions; nothing, with the reason in `error`, when it cannot be loaded.
const PrintingModuleApi* api(QString* error);

// A printer made by the module, given back to it when done.
struct PrinterDeleter {
    const PrintingModuleApi* api;
    void operator()(QPrinter* printer) const { api->deletePrinter(printer); }
};
using Printer = std::unique_ptr<QPrinter, PrinterDeleter>;
inline Printer newPrinter(const PrintingModuleApi& api) { return Printer(api.newPrinter(), PrinterDeleter{&api}); }
} // namespace PrintingModule
