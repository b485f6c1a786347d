/*
 * Sends a described report to a PDF file, to a printer or to a preview window. Each public entry
 * point first copies the report through withRecords, which drains its record source once and fixes
 * the print time. It then hands that copy to a private helper. renderRead runs the layout pass and
 * then the paint pass on one device, and returns the page count or -1. PDF files go through a
 * QSaveFile, and printing goes to the printer prepared by the g_setup hook or to the default one.
 * The preview's own tool bar actions reuse the same helpers on the same read report.
 */
#include "platform/report/ReportOutput.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/report/ReportLayout.h"

namespace platform::report {

namespace {

// Hook stored by setPrinterSetup. When it is empty, printRead uses the system default printer,
// which must then exist.
PrinterSetup g_setup;

// The report with its records read: a source is read once per output.
Report withRecords(const Report& report) {
    // Works on a copy. When a source is set, the records it yields until it returns no value
    // replace any listed ones. The source is then cleared, so this copy is never read twice.
    Report r = report;
    if (r.source) {
        r.records.clear();
        while (std::optional<Record> rec = r.source()) r.records.append(*rec);
        r.source = nullptr;
    }
    // An unset print time becomes the current time once, so every page of this output shows the
    // same moment.
    if (!r.printedAt.isValid()) r.printedAt = QDateTime::currentDateTime();
    return r;
}

// Zero margins make the PDF page the whole A4 sheet, since the report places its own margins
// inside it.
QPageLayout a4(const Report& r) {
    return QPageLayout(QPageSize(QPageSize::A4), r.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The painter's origin is the corner of the paper; the report keeps its own margins.
void preparePrinter(QPrinter& printer, const Report& r) {
    // Full page with zero margins matches a4(), so printed and PDF output lay out the same page.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(r.orientation);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(r.title);
    printer.setCreator(QStringLiteral("VELTRANOSIUM"));
}

// Both passes on a report whose records are read.
int renderRead(const Report& r, QPagedPaintDevice* device) {
    // Layout runs before any painter is opened, so a report that does not fit draws nothing on the
    // device. end() returning false also counts as failure.
    layout::Laid laid;
    if (!layout::layout(r, r.records, device, laid)) return -1;
    QPainter painter;
    if (!painter.begin(device)) return -1;
    layout::paint(laid, painter, device, r.printedAt);
    if (!painter.end()) return -1;
    return int(laid.pages.size());
}

bool writePdfRead(const Report& r, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // The writer lives only inside this block, so it is gone before the file is committed or
    // cancelled.
    int pages = -1;
    {
        QPdfWriter writer(&file);
        // Layout works in device pixels, so this resolution fixes its coordinates. pageCount sets
        // the same value, so its count matches the written file.
        writer.setResolution(1200);
        writer.setPageLayout(a4(r));
        writer.setTitle(r.title);
        writer.setCreator(QStringLiteral("VELTRANOSIUM"));
        pages = renderRead(r, &writer);
    }
    // A negative count cancels the save. Any file already at path stays as it was.
    if (pages < 0) {
        file.cancelWriting();
        if (error) *error = QStringLiteral("o relatório não cabe na página");
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool printRead(const Report& r, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    // A set-up hook counts as a printer even when the system has none. Only without a hook is the
    // default printer checked.
    if (g_setup) {
        g_setup(printer);
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        dialogs::error(QStringLiteral("Nenhuma impressora instalada."), QString(), parent);
        return false;
    }
    // Applied after the hook, so the hook's page settings are replaced while its output
    // destination stays.
    preparePrinter(printer, r);
    if (renderRead(r, &printer) < 0) {
        dialogs::error(QStringLiteral("Não foi possível imprimir o relatório."), QString(), parent);
        return false;
    }
    return true;
}

// A file name from the report's title.
QString suggestedFile(const Report& r) {
    // For example, the title " Vendas: 3/4 " becomes "Vendas_ 3_4.pdf" in the documents folder.
    // Forbidden file-name characters and control codes become underscores.
    QString name = r.title.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (forbidden.contains(c) || c.unicode() < 32) c = QLatin1Char('_');
    if (name.isEmpty()) name = QStringLiteral("relatorio");
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::homePath();
    return QDir(dir).filePath(name + QStringLiteral(".pdf"));
}

void savePdf(const Report& r, QWidget* parent) {
    QString path = dialogs::saveFileName(parent, QStringLiteral("Salvar PDF"), suggestedFile(r),
                                         QStringLiteral("Arquivos PDF|*.pdf"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // The extension is added only when missing, so "x.PDF" is kept as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    QString why;
    if (!writePdfRead(r, path, &why))
        dialogs::error(QStringLiteral("Não foi possível salvar o arquivo %1: %2").arg(path, why), QString(),
                       parent);
}

}  // namespace

void setPrinterSetup(PrinterSetup setup) {
    g_setup = std::move(setup);
}

int render(const Report& report, QPagedPaintDevice* device) {
    return renderRead(withRecords(report), device);
}

int pageCount(const Report& report) {
    const Report r = withRecords(report);
    // The writer is set up exactly as in writePdfRead but writes to a buffer that is then dropped.
    // Only layout runs, so the count is the one a PDF would have.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(1200);
    writer.setPageLayout(a4(r));
    layout::Laid laid;
    if (!layout::layout(r, r.records, &writer, laid)) return -1;
    return int(laid.pages.size());
}

bool writePdf(const Report& report, const QString& path, QString* error) {
    return writePdfRead(withRecords(report), path, error);
}

bool printDirect(const Report& report, QWidget* parent) {
    return printRead(withRecords(report), parent);
}

int preview(const Report& report, QWidget* parent) {
    const Report r = withRecords(report);
    QPrinter printer(QPrinter::HighResolution);
    // Prepared before the trial layout, so the trial uses the same page and resolution that the
    // preview will paint on.
    preparePrinter(printer, r);

    {
        // The trial result is thrown away and only decides whether the window opens at all.
        layout::Laid probe;
        if (!layout::layout(r, r.records, &printer, probe)) {
            dialogs::error(QStringLiteral("Não foi possível montar o relatório."), QString(), parent);
            return -1;
        }
    }

    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("frmVisualizacao"));
    dlg.setWindowTitle(r.title.isEmpty() ? QStringLiteral("Visualização")
                                         : QStringLiteral("Visualização - ") + r.title);
    int pages = -1;
    // Each repaint of the preview runs both passes again. The count from the last repaint is what
    // preview returns and what the pageCount property holds.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        pages = renderRead(r, p);
        dlg.setProperty("pageCount", pages);
    });

    // The window's own printing and page set-up would open dialogs of their
    // own: printing goes straight to the default printer instead.
    QToolBar* bar = dlg.findChild<QToolBar*>();
    QIcon printIcon;
    if (bar) {
        const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        const QString setupText = QCoreApplication::translate("QPrintPreviewDialog", "Page setup");
        for (QAction* a : bar->actions()) {
            // The actions are matched by the toolkit's own translated texts, so matching follows
            // its language. An action that is not matched stays visible.
            if (a->text() == printText) printIcon = a->icon();
            if (a->text() == printText || a->text() == setupText) a->setVisible(false);
        }
        QAction* print = bar->addAction(printIcon, QStringLiteral("Imprimir"));
        print->setObjectName(QStringLiteral("imprimirAction"));
        // r is captured by reference. It is declared before the dialog, so it outlives it.
        QObject::connect(print, &QAction::triggered, &dlg, [&] { printRead(r, &dlg); });
        QAction* save = bar->addAction(dlg.style()->standardIcon(QStyle::SP_DialogSaveButton),
                                       QStringLiteral("Salvar PDF"));
        save->setObjectName(QStringLiteral("salvarPdfAction"));
        QObject::connect(save, &QAction::triggered, &dlg, [&] { savePdf(r, &dlg); });
    }
    // The action is triggered only when unchecked, so it zooms to page width rather than toggling
    // the zoom off.
    if (auto* fit = dlg.findChild<QAction*>(QStringLiteral("fitWidthAction")); fit && !fit->isChecked())
        fit->trigger();
    dialogs::fillScreen(&dlg);
    dialogs::execModal(&dlg);
    return pages;
}

}  // namespace platform::report
