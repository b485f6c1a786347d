#pragma once
// Backup, restore and validation of a database through the engine's
// services, on the embedded engine (a bare path) or on a server (host:path).

#include <QStringList>
#include <QTextStream>

namespace platform::db {
class Error;
}

namespace admin {

// A failure of the database engine in plain words, then the engine's own
// message for support; user is the account the command used.
QString explainDbFailure(const platform::db::Error& e, const QString& user);

// backup DATABASE FILE [--verify]
int backupCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err);
// verify-backup FILE DATABASE
int verifyBackupCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err);
// restore FILE DATABASE [--replace]
int restoreCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err);
// check DATABASE: the structure (the engine's validation), then the content
// (every row and text read once). 0 nothing found, 1 damaged, 3 when it
// could not be checked.
int checkCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace admin
