#pragma once
// Appending lines to the shared day files of the trace log. Every user of an
// installation, and its updater, append to the same files, so a folder made
// here gets the mode 0770 and a file made here 0660, whatever the process's
// umask; the lines hold statements and login names, so nobody else reads them.
// Each line is one open, one write and one close.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace platform::log {

struct AppendResult {
    bool ok = false;
    bool folderFailed = false;  // the missing folder could not be made
    int error = 0;              // errno of the failed open or write
};

// A text made one line of the log: every line break in it (CR LF, CR or LF)
// becomes the two visible characters \n, and the other characters that
// readers take for a line break (vertical tab, form feed, NEL, the Unicode
// line and paragraph separators) the escape \uXXXX; so a value can never
// start a line of its own.
QString oneLine(const QString& text);

// A trace line as both programs write it, CR LF included:
// "|" date "|" time "|" screen "|" text, the date in dateFormat and the time
// in the workstation's long time format (platform::text::longTimeFormat).
// Screen and text are made one line each (oneLine).
QString traceLine(const QDateTime& when, const QString& dateFormat, const QString& screen,
                  const QString& text);

// Appends bytes to the file in the folder. When the folder is missing,
// makeFolder makes it (the caller decides how: one level, or with its
// parents) and the append is tried once more.
AppendResult appendToLog(const QString& folder, const QString& file, const QByteArray& bytes,
                         const std::function<bool(const QString& folder)>& makeFolder);

}  // namespace platform::log
