#pragma once
// The export of a report's rows as spreadsheet files, shared by the report
// screens that offer "  Excel":
//
// 1. The export folder is read: parameter DIR_ARQUIVOS, or, when it is empty
//    (or "NULL", or not a folder path of this workstation, such as the
//    C:\QUENTARO of the Windows workstations), the folder QUENTARO in the
//    user's documents folder.
// 2. A sheet whose first data row is empty is not written: a warning box
//    "ATENÇÃO : Não existem dados para serem exportados." and any earlier
//    file stays as it was.
// 3. The folder is created when missing; the value line "Salvando o arquivo"
//    with the full path of each file goes to the trace log; the legacy
//    stream is written to the file name given ("AGENDA.xls") and the same
//    sheet as an .xlsx workbook beside it ("AGENDA.xlsx"). Each file
//    replaces the earlier one only when it was written whole.
// 4. An information box names the files written:
//      Arquivo <folder>/AGENDA.xls, criado com sucesso!
//      Arquivo <folder>/AGENDA.xlsx, criado com sucesso!
//    A file that could not be written gives an error box captioned
//    "Erro ao salvar arquivo excel" with the reason (the trace log gets it
//    too); when the legacy file fails, the .xlsx is not tried.
// A text cut to fit a cell of a format is told in the trace log, with the
// file, the row and the column.

#include <QString>

namespace platform::sheet {
struct Sheet;
}
class QWidget;

namespace framework {

enum class ExportOutcome {
    NoData,  // the warning was shown; nothing written
    Saved,   // both files written
    Failed,  // a file could not be written (the legacy one, or only the .xlsx)
};

// The folder the exports go to (native separators). Reads DIR_ARQUIVOS.
QString exportFolder();

// The default export folder: QUENTARO in the user's documents folder.
QString defaultExportFolder();

// Exports the sheet as `fileName` (the legacy stream's name, ending in
// ".xls") and its .xlsx beside it, in exportFolder(). The boxes are owned by
// `owner`. An export whose cells hold more in the .xlsx than the legacy
// stream keeps (texts cut to a limit of its own for the old format) gives
// the .xlsx its own sheet, `xlsxSheet`, of the same rows.
ExportOutcome exportSheet(QWidget* owner, const platform::sheet::Sheet& sheet, const QString& fileName,
                          const platform::sheet::Sheet* xlsxSheet = nullptr);

}  // namespace framework
