#include "core/InstallationKey.h"

#include <QDir>

#include "core/AppInfo.h"
#include "core/TraceLog.h"
#include "platform/secrets/Secrets.h"

namespace core {

std::optional<QString> RevealSecret(const QString& stored) {
    const QString keyPath = programPath(platform::secrets::keyFileName());
    QString why;
    std::optional<QString> plain = platform::secrets::reveal(stored, keyPath, &why);
    if (!plain && !why.isEmpty())
        WriteTrace(QStringLiteral("Arquivo de chave não pôde ser lido: %1: %2")
                       .arg(QDir::toNativeSeparators(keyPath), why));
    return plain;
}

}  // namespace core
