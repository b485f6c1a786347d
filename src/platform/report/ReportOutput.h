#pragma once
// Where a described report (Report.h) goes: a PDF file, the default printer
// without a dialog, or the on-screen preview. Each output reads the report's
// records once, lays out every page for its device and then paints them.
//
// The preview is a maximised print-preview window zoomed to the page width,
// named "frmVisualizacao" and shown through the dialog layer
// (platform::dialogs::execModal), so that a test's Recorder sees it without a
// modal loop; its property "pageCount" holds the number of pages shown. Its
// tool bar has "Imprimir" (straight to the default printer, as printDirect)
// and "Salvar PDF" (asks for the file through the dialog layer and writes the
// PDF there).

#include <QString>
#include <functional>

#include "platform/report/Report.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace platform::report {

// Lays the report out on the device and paints every page (an active
// painter must not be open on it). The number of pages, or -1 when painting
// could not start or the page has no room for the bands.
int render(const Report& report, QPagedPaintDevice* device);

// The number of pages the report takes on A4 paper (as in a PDF file).
int pageCount(const Report& report);

// Writes the report as an A4 PDF file, replacing the file only when the whole
// document was written. False (with the reason in *error) on failure.
bool writePdf(const Report& report, const QString& path, QString* error = nullptr);

// Prints straight to the default printer, no dialog. Without a printer an
// error box "Nenhuma impressora instalada." says so and the result is false.
bool printDirect(const Report& report, QWidget* parent = nullptr);

// The on-screen preview; returns when the window is closed. The number of
// pages last shown, or -1 when the report could not be laid out (an error
// box "Não foi possível montar o relatório." says so; no preview).
int preview(const Report& report, QWidget* parent = nullptr);

// Prepares the printer of printDirect and of the preview's "Imprimir" before
// anything is set on it. Tests set it to send the printing to a PDF file
// (printer.setOutputFormat(QPrinter::PdfFormat); setOutputFileName(...));
// a printer set up this way counts as present. nullptr: the default printer.
using PrinterSetup = std::function<void(QPrinter&)>;
void setPrinterSetup(PrinterSetup setup);

}  // namespace platform::report
