#pragma once
// Moves the documents of a work-plan item out of the legacy network folders.
// Documents once lay directly in the folder DOCUMENTOS inside QUENTARO inside
// DOCS on the office file server, reached through the share "d"
// (\\SERVER\d\DOCS\QUENTARO\DOCUMENTOS) or the share "DOCS"
// (\\SERVER\DOCS\QUENTARO\DOCUMENTOS), and their rows hold that full path.
// For each such row of the item the file is copied (never overwriting) to a
// folder of the item's own, \\SERVER\DOCS\QUENTARO\DOCUMENTOS\<code>, and the
// row's caminho is set to the new full path; the old file stays. The first
// copy that fails stops the run with a message; the rows left keep their
// path until the next load.
//
// The file server is a setting of the workstation (documents::fileServerSetting);
// without it the migration does nothing. The moved rows' files are found
// through the same setting when they are opened, mailed or deleted.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace framework {

struct Session;

// The four spellings of the legacy folder on a server: under the share "d" and
// under the share "DOCS", each with one and with two trailing backslashes.
QStringList legacyDocumentFolders(const QString& serverName);
// The folder part of a stored path: up to its last backslash, which is dropped
// unless the character before it is a backslash too.
QString folderPart(const QString& caminho);
// Whether a stored path lies in one of the legacy folders (folders compared
// without regard to case or to one trailing backslash).
bool isLegacyPath(const QString& caminho, const QString& serverName);
struct DocumentMigrationResult {
    int legacy = 0;        // legacy rows of the item seen
    int moved = 0;         // rows whose file was copied and path updated
    bool stopped = false;  // a copy or an update failed
};

// Runs the migration for one work-plan item of the current company. owner:
// the calling screen (boxes and the error report name it).
DocumentMigrationResult migrateLegacyDocuments(Session& session, const QString& itemCode,
                                               QWidget* owner = nullptr);

}  // namespace framework
