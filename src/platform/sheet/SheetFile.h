#pragma once
// Puts a written file in place of the target of the sheet writers.

#include <QByteArray>
#include <QString>

namespace platform::sheet::detail {

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so that a failure at any point leaves the earlier file as
// it was. Empty on success, else why the file was not written, in words for
// the user (the path and the system's reason).
QString replaceFile(const QString& path, const QByteArray& bytes);

// "Não foi possível gravar o arquivo PATH: REASON".
QString writeError(const QString& path, const QString& reason);

}  // namespace platform::sheet::detail
