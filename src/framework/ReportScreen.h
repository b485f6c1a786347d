#pragma once
// The base of the screens that ask for report options and then print: a
// borderless window in the dialogs' dark teal, shown modally over the main
// window and centred on it, with the report's title on orange-red across the
// top, the option controls in body(), the output device choice
// `dispositivo` ("  Vídeo": preview, the default; "  Impressora": straight to
// the printer; on the screens that export spreadsheets also "  Excel"), the
// buttons "&Imprimir" and "&Voltar", and a bottom label `tela` with the
// screen's caption (its window title; the component name, also its tooltip,
// on a screen that sets none).
//
// Enter moves to the next control (a focused button presses). The trace log
// gets "Aberto " and "Fechado " with the screen's name when the window is
// first shown and when it closes; the main status bar is not touched.
//
// A descendant builds its options into body() and does its printing in
// print(), which "&Imprimir" calls: build and open the query from the
// options, put the rows into its report (platform/report/Report.h) and hand
// it to output(), which previews or prints it by device(). A descendant that
// exports calls addExcelDevice() when it is built and, in print(), when
// device() is Device::Excel, fills a sheet from the same options and hands it
// to exportSheet() (framework/SheetExport.h: the export folder, the no-data
// warning, the .xls and the .xlsx, the boxes).
//
// A report asked for a period adds it with addPeriod() (framework/
// PeriodFields.h): "&Imprimir" then checks both dates before print().

#include <QDialog>

#include "framework/SheetExport.h"
#include "platform/report/Report.h"

class QButtonGroup;
class QGridLayout;
class QGridLayout;
class QLabel;
class QPushButton;

namespace framework {

class PeriodFields;
struct Session;

// A label of an option on the report screens' dark teal: white and bold,
// beside its field (buddy).
QLabel* reportLabel(const QString& text, QWidget* buddy, QWidget* parent);

class ReportScreen : public QDialog {
    Q_OBJECT
public:
    enum class Device { Screen = 0, Printer = 1, Excel = 2 };

    // objectName: the component name the trace log stores.
    ReportScreen(Session& session, const QString& objectName, const QString& title,
                 QWidget* parent = nullptr);

    Session& session() const { return session_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* body() const { return body_; }
    Device device() const;
    // Selects a device; Device::Excel only on a screen that offers it.
    void setDevice(Device d);
    // Offers the third device "  Excel" (spreadsheet export, index 2) beside
    // the other two: the group then has three columns.
    void addExcelDevice();
    bool hasExcelDevice() const;
    // The period's two dates into `grid` at `row`, with the report's
    // "missing start" message; once per screen.
    PeriodFields* addPeriod(QGridLayout* grid, int row,
                            const QString& missingStart = QStringLiteral("Informe a Data de Início"));
    PeriodFields* period() const { return period_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* backButton() const { return back_; }

protected:
    // "&Imprimir": the descendant's printing. The base does nothing.
    virtual void print() {}

    // Sends a built report where `dispositivo` says: the preview for
    // "  Vídeo", straight to the default printer for "  Impressora" (no
    // dialog). False when the report could not be shown or printed (the
    // user has been told). A report is not a spreadsheet: with "  Excel"
    // it goes to the preview.
    bool output(const platform::report::Report& report);

    // "  Excel": exports the sheet as `fileName` (".xls") and its .xlsx
    // beside it, boxes owned by this screen.
    ExportOutcome exportSheet(const platform::sheet::Sheet& sheet, const QString& fileName);

    void showEvent(QShowEvent* e) override;
    void done(int result) override;
    // Escape is not bound: the screen closes by "&Voltar".
    void keyPressEvent(QKeyEvent* e) override;

private:
    Session& session_;
    QLabel* title_ = nullptr;
    QLabel* tela_ = nullptr;
    QWidget* body_ = nullptr;
    QButtonGroup* device_ = nullptr;
    QGridLayout* deviceGrid_ = nullptr;
    PeriodFields* period_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* back_ = nullptr;
    bool opened_ = false;
};

}  // namespace framework
