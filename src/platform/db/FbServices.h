#pragma once
// The engine's services, run in this process through the client library:
// backup, restore and validation of a database, on the embedded engine (a
// bare path) or on a server (host:path). Paths are those the engine sees: for
// a server, paths on the server. Every failure reaches the caller as
// platform::db::Error carrying the engine's message.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/FbDatabase.h"

namespace platform::db {

// A database name split into its server and its path. A bare path (also a
// Windows path such as C:\dados\X.FDB) has no host.
struct DatabaseName {
    QString host;
    QString path;

    static DatabaseName parse(const QString& name);
    QString full() const { return host.isEmpty() ? path : host + QLatin1Char(':') + path; }
    // A server's path name on this machine: the host is this computer.
    bool localHost() const;
};

class Services {
public:
    // One output line of the running service.
    using LineHandler = std::function<void(const QString& line)>;

    // host empty: the embedded engine of this process.
    Services(const QString& host, const QString& user, const QString& password);

    // Writes the backup of the database at dbPath into file (the engine's
    // backup format); verbose output line by line.
    void backup(const QString& dbPath, const QString& file, const LineHandler& onLine) const;

    // Restores file into a new database at dbPath; replace lets it overwrite
    // an existing one (the engine removes what it made when it fails).
    void restore(const QString& file, const QString& dbPath, bool replace, const LineHandler& onLine) const;

    // The engine's full validation of a database (no change made), its
    // findings line by line; damage found ends in Error after the lines. Needs
    // the database without other attachments.
    void validate(const QString& dbPath, const LineHandler& onLine) const;

    // The engine's validation of a database in use, table by table, with its
    // report line by line (what was found, where).
    void validateOnline(const QString& dbPath, const LineHandler& onLine) const;

private:
    QString host_, user_, password_;
};

}  // namespace platform::db
