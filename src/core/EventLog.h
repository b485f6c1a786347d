#pragma once
// The event log: rows of EVENTOS_LOG written in a transaction of their own,
// with the current company, the user and the screen.

#include <QString>

namespace core {

// Inserts one row (committed at once, so other workstations see it and a
// killed program does not lose it). A failure shows a warning with the
// database's message and the statement; the caller goes on.
void LogEvent(const QString& screen, const QString& operation, const QString& content);

}  // namespace core
