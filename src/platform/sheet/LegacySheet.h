#pragma once
// The legacy spreadsheet stream: a minimal worksheet of text cells made of
// records, each a 16-bit type, a 16-bit data length and the data, all
// little-endian:
//
//   start    0x0809  length 8      words 0, 0x0010, 0, 0
//   text     0x0204  length 8 + L  row, column, 0, L, then the L bytes of the
//                                  text in Windows-1252, without terminator
//   end      0x000A  length 0
//
// The header row is row 0 and data row i is row i + 1. Every cell of a
// fixed number of columns (200) is written, column by column and within a
// column from the header row down; empty cells too, with length 0. Values
// are written as their text (valueText in Sheet.h): dates day first, times
// hh:mm. Line breaks stay in the text as they are (CR LF or LF).
//
// A character that Windows-1252 lacks is written as '?'. A text longer than
// a record holds (the length is 16 bits and counts the cell's 8 bytes of
// position too: at most 65527 bytes of text) is cut there, and the cell is
// listed in WriteResult::cut.

#include <QByteArray>

#include "platform/sheet/Sheet.h"

namespace platform::sheet {

inline constexpr int kLegacyColumns = 200;
// The longest text of a cell, in bytes (one per character).
inline constexpr int kLegacyMaxText = 0xFFFF - 8;
// The most data rows (row numbers are 16 bits and the header takes row 0).
inline constexpr int kLegacyMaxRows = 0xFFFF;

// The stream of a sheet over `columns` columns (more when the sheet has
// more). Empty, with the reason in *error, when the sheet cannot be written
// in this format (too many rows or columns).
QByteArray legacyBytes(const Sheet& sheet, int columns = kLegacyColumns, QList<CellRef>* cut = nullptr,
                       QString* error = nullptr);

// Writes the stream to `path`, replacing the file there only when the whole
// stream was written.
WriteResult writeLegacySheet(const Sheet& sheet, const QString& path, int columns = kLegacyColumns);

}  // namespace platform::sheet
