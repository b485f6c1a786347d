#pragma once
// The updater's lines in the day's trace log of the program folder: the same
// file the main program writes ("LOGS/VELTRANOSIUM_yyyymmdd.log"), each line
// opened, appended and closed on its own, with the updater's name in the
// screen column:  |date|time|VeltraRenovax|text

#include <QDateTime>
#include <QString>

namespace updater {

inline constexpr char kTraceScreen[] = "VeltraRenovax";

// The trace file of the day in a program folder.
QString traceFilePath(const QString& programFolder, const QDate& day);
// One line as written (CR LF included), in the workstation's short date and
// long time formats.
QString traceLine(const QDateTime& when, const QString& text);

// Appends one line. A missing LOGS folder is created (one level only); when
// that fails the user is told once that the log sub-folder cannot be created.
bool WriteTrace(const QString& programFolder, const QString& text);

}  // namespace updater
