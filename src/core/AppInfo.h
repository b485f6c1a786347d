#pragma once
// Program identity and facts about the program and the workstation.

#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/text/DateTimeFormats.h"

namespace core {

// The system name: INI section, trace-log prefix, update-script prefix.
QString systemName();
// The program file's name as the system knows it, and its name on this disk.
QString executableName();
QString executableFileName();
// Task bar and message-box caption.
QString applicationTitle();
// The main window's caption before the version is appended.
QString mainCaption();

// Folder of the running program file; tests may point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);  // empty restores the default
QString programPath(const QString& name);      // a file in the program folder

// The program file's version "a.b.c.d", read from the version record of the
// running program file.
QString VersionString();
// Date of the program file (the main program in the program folder).
QDateTime executableDate();

QString LocalIpAddress();
QString ComputerName();
QString WindowsUserName();

// Date and time formats in force. The short date format starts as the
// workstation's and becomes "dd/MM/yyyy" at the splash; the long time format
// is the workstation's.
QString shortDateFormat();
void setShortDateFormat(const QString& format);
QString shortTimeFormat();
void setShortTimeFormat(const QString& format);
QString longTimeFormat();
// The system's day-first date form, set by the splash and every screen.
inline QString dayFirstDateFormat() {
    return platform::text::dayFirstDateFormat();
}
// The formats the screens' show steps set process-wide: dates day first
// ("dd/mm/yyyy") and times "hh:mm:ss".
void useDayFirstDates();

// The current time; tests may replace the clock.
QDateTime now();
void setClock(std::function<QDateTime()> clock);  // empty restores the real clock

}  // namespace core
