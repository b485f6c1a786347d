#pragma once
// Ends the running copies of the main program on this workstation.
//
// A process is a copy when the file name of its program (without folder) is
// the main program's name, compared without regard to letter case. Only
// processes of the updater's own user are asked (any user's when the updater
// runs as root): a copy the updater may not end is left running.

#include <sys/types.h>
#include <QList>
#include <QString>

namespace updater {

// Processes whose program file is named like programName (case-blind),
// the calling process left out.
QList<pid_t> findProcesses(const QString& programName);

// Asks each of them to end (SIGTERM, on which the main program closes in
// order), waits up to graceMs for all of them and kills (SIGKILL) those still
// running. Returns how many were asked to end.
int closeProcesses(const QString& programName, int graceMs);

}  // namespace updater
