#pragma once
// The sheet as an Office Open XML workbook (.xlsx) of one worksheet, written
// with libxlsxwriter:
//
// - the header row in bold, frozen above the rows as they scroll;
// - dates, times and date-times as typed cells (numbers with the formats
//   "dd/mm/yyyy", "hh:mm" and "dd/mm/yyyy hh:mm:ss"), numbers as numbers,
//   texts as texts, all at the top of their cells; a date before 1900,
//   which the format cannot hold, as its day-first text;
// - each column as wide as its Column::width, or as its longest line
//   (between 8 and 60 characters);
// - multi-line texts, and texts longer than their column is wide, wrapped in
//   their cells and aligned to the top, every line break written as LF
//   (CR LF and a lone CR too); a row with wrapped cells is made as tall as
//   its tallest cell's lines (up to the format's 409 points), since the
//   readers do not measure rows when they open a file;
// - a text longer than a cell holds (32767 characters) cut there and the
//   cell listed in WriteResult::cut.

#include "platform/sheet/Sheet.h"

namespace platform::sheet {

// The longest text of a cell, in characters.
inline constexpr int kXlsxMaxText = 32767;
// The most data rows (the header takes the first of the format's rows).
inline constexpr int kXlsxMaxRows = 1048575;

// Writes the workbook to `path`, replacing the file there only when the
// whole workbook was written.
WriteResult writeXlsx(const Sheet& sheet, const QString& path);

}  // namespace platform::sheet
