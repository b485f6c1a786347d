#pragma once
// Spreadsheets described as data: a header row of column titles and, under
// it, rows of typed values. The same sheet is written in two formats:
//
//   writeLegacySheet (LegacySheet.h)  the minimal binary stream of text cells
//                                     that other workstations and older
//                                     spreadsheet programs open ("X.xls");
//   writeXlsx (XlsxSheet.h)           an Office Open XML workbook with typed
//                                     dates and times, a bold header row,
//                                     column widths and wrapped multi-line
//                                     cells ("X.xlsx").
//
// Both writers build the whole file aside and then put it in place of the
// target in one rename: a write that fails leaves the earlier file, if any,
// as it was.
//
//   using namespace platform::sheet;
//   Sheet s;
//   s.column(QStringLiteral("Data")).column(QStringLiteral("Reunião / Evento"), 40);
//   s.row({QDate(2024, 3, 5), QStringLiteral("Assembleia geral")});
//   WriteResult r = writeLegacySheet(s, folder + QStringLiteral("/AGENDA.xls"));
//   if (!r) show(r.error);

#include <QList>
#include <QString>
#include <QVariant>

namespace platform::sheet {

// What a value of a cell is:
//   Text      a QString (an empty one is an empty cell); line breaks (CR LF,
//             LF) make a multi-line cell
//   Date      a valid QDate
//   Time      a valid QTime
//   DateTime  a valid QDateTime
//   Number    any arithmetic QVariant (int, qlonglong, double, ...)
//   Empty     a null or invalid QVariant, an invalid date or time
// Any other value is taken as the text of QVariant::toString().
enum class ValueKind { Empty, Text, Date, Time, DateTime, Number };
ValueKind kindOf(const QVariant& value);

// The text of a value as the legacy stream writes it: dates day first
// ("05/03/2024"), times "14:00", date-times "05/03/2024 14:00:00", numbers
// with a decimal comma and no grouping ("1234,5"), texts as they are, empty
// values as "".
QString valueText(const QVariant& value);

struct Column {
    QString header;
    // In characters of the sheet's default font; 0: from the longest line
    // of the column (the .xlsx only: the legacy stream has no widths).
    double width = 0;
};

struct Sheet {
    QString name;  // the worksheet's name in the .xlsx; "Planilha1" when empty or not allowed there
    QList<Column> columns;
    QList<QVariantList> rows;  // the data rows under the header, a value per column

    // Builders: each appends and returns the sheet.
    Sheet& column(const QString& header, double width = 0);
    Sheet& row(const QVariantList& values);

    // The value of a data row's column; an empty value outside the rows and
    // past the end of a short row.
    QVariant value(int row, int column) const;
    // Whether the first data row holds any value. An export of a sheet
    // without one writes nothing.
    bool hasData() const;
};

// A cell of the written file: row 0 is the header row, data row i is row i + 1.
struct CellRef {
    int row = 0;
    int column = 0;
    bool operator==(const CellRef&) const = default;
};

struct WriteResult {
    bool ok = false;
    QString error;  // why nothing was written, in words for the user
    // Cells whose text was longer than the format holds in a cell, written
    // cut to that length (the file was written).
    QList<CellRef> cut;

    explicit operator bool() const { return ok; }
};

}  // namespace platform::sheet
