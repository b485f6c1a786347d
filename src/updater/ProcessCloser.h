#pragma once
// Ends the running copies of the main program of one installation.
//
// A process is a copy when the program file it runs (/proc/PID/exe) is the
// main program file of the updater's own folder: a program of the same name
// run from another folder (another installation on the workstation) is left
// alone. Only processes of the updater's own user are asked (any user's when
// the updater runs as root): a copy the updater may not end is left running.

#include <sys/types.h>
#include <QList>
#include <QString>

namespace updater {

// Processes running the program file (a full path), the calling process left out.
QList<pid_t> findProcesses(const QString& programFile);

// Asks each of them to end (SIGTERM, on which the main program closes in
// order), waits up to graceMs for all of them and kills (SIGKILL) those still
// running. Returns how many were asked to end.
int closeProcesses(const QString& programFile, int graceMs);

}  // namespace updater
