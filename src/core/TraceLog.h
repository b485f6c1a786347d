#pragma once
// The trace log: one text file per workstation and day in the LOGS folder
// beside the program, "VELTRANOSIUM_yyyymmdd.log". Each line is opened,
// appended and closed on its own, so lines of several programs interleave
// whole. Lines end with CR LF and are written in the workstation's encoding.
//
//   plain line: |date|time|screen|text
//   value line: |date|time|screen|label (cut or padded to 50): [value]
//
// The screen column is panel 1 of the main window's status bar.

#include <QDate>
#include <QString>

namespace core {

// Writes one plain line. False when the line could not be written.
bool WriteTrace(const QString& text);
// Writes one value line.
bool WriteTraceValue(const QString& label, const QString& value);
// Makes sure a folder exists, creating missing parents; true when it exists afterwards.
bool CriaSubDir(const QString& folder);

QString traceFolder();
// The trace file of a day (today when no date is given).
QString traceFilePath(const QDate& day = QDate());

// Builds a line without writing it (the date and time given).
QString traceLine(const QDateTime& when, const QString& screen, const QString& text);
QString traceValueText(const QString& label, const QString& value);

}  // namespace core
