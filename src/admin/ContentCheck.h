#pragma once
// The content half of "check": the engine's validation looks at the
// database's structure (pages, records, indexes), not at what the records
// hold, so a text whose bytes were altered passes it. This reads every row of
// every table once, every text and every blob included, and tells what could
// not be read:
//   - a row or a blob the engine cannot read;
//   - a text whose bytes are no text: control characters (a zeroed sector
//     reads as NUL), or, in a UTF-8 column, bytes that are not UTF-8 (the
//     engine refuses them when they are written);
//   - a formatted text (RTF) whose groups do not close.
// A text that was altered into other readable text cannot be told from the
// original: only a comparison with a backup shows that.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform::db {
class Connection;
}

namespace admin {

struct ContentReport {
    int tables = 0;
    qint64 rows = 0;
    qint64 texts = 0;       // text and blob values read (nulls left out)
    QStringList findings;   // what could not be read, where, in plain words
    qint64 unreadable = 0;  // the findings, those left out of the list included
};

// Reads the whole database through the connection (each table in a read-only
// transaction of its own). Failures of a row or a value become findings; a
// failure to read the catalogue itself is thrown as platform::db::Error.
// progress, when given, is told the name of each table as it is read.
ContentReport readEverything(platform::db::Connection& connection,
                             const std::function<void(const QString& table)>& progress = {});

// What is wrong with the bytes of a text, in words; empty when they read as
// text. utf8: the column holds UTF-8.
QString textProblem(const QByteArray& bytes, bool utf8);

}  // namespace admin
