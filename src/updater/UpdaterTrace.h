#pragma once
// The updater's lines in the day's trace log of the program folder: the same
// file the main program writes ("LOGS/VELTRANOSIUM_yyyymmdd.log"), each line
// opened, appended and closed on its own, in the main program's form with
// the updater's name in the screen column:  |dd/MM/yyyy|time|VeltraRenovax|text

#include <QDateTime>
#include <QString>

namespace updater {

inline constexpr char kTraceScreen[] = "VeltraRenovax";

// The trace file of the day in a program folder.
QString traceFilePath(const QString& programFolder, const QDate& day);
// One line as written (CR LF included): the date day first, the time in the
// workstation's long time format, as the main program writes them.
QString traceLine(const QDateTime& when, const QString& text);

// Appends one line. A missing LOGS folder is created (one level only). The
// first line of a run that cannot be written tells the user why, once per
// folder: the log sub-folder cannot be created, or the file cannot be
// written, with the system's reason.
bool WriteTrace(const QString& programFolder, const QString& text);

}  // namespace updater
