#include "InstallationKey.h"

#include <QDir>

#include "AppInfo.h"
#include "TraceLog.h"
#include "secrets/Secrets.h"

namespace core {

std::optional<QString> RevealSecret(const QString& stored) {
    const QString keyPath = programPath(secrets::keyFileName());
    QString why;
    std::optional<QString> plain = secrets::reveal(stored, keyPath, &why);
    if (!plain && !why.isEmpty())
        WriteTrace(QStringLiteral("Arquivo de chave não pôde ser lido: %1: %2")
                       .arg(QDir::toNativeSeparators(keyPath), why));
    return plain;
}

}  // namespace core
