#pragma once
// The date and time forms the system writes, the main program and its
// updater alike.

#include <QString>

namespace platform::text {

// The system's day-first date form.
inline QString dayFirstDateFormat() {
    return QStringLiteral("dd/MM/yyyy");
}

// The workstation's long time format without its time zone; "HH:mm:ss" when
// the workstation gives none.
QString longTimeFormat();

}  // namespace platform::text
