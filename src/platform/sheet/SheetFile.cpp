/*
 * Builds the user-facing failure text and writes bytes through QSaveFile, which puts them over the
 * target only on commit.
 */
#include "platform/sheet/SheetFile.h"

#include <QDir>
#include <QSaveFile>

namespace platform::sheet::detail {

QString writeError(const QString& path, const QString& reason) {
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return writeError(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting, which discards the temporary file.
        const QString why = file.errorString();
        file.cancelWriting();
        return writeError(path, why);
    }
    if (!file.commit()) return writeError(path, file.errorString());
    return QString();
}

}  // namespace platform::sheet::detail
