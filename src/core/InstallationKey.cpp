/*
 * Opens and protects stored settings with the key file in the program folder, and reports why the
 * key file could not be read.
 */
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
    // Only failures that come with a reason are traced; a value that cannot be opened without a
    // reason leaves no trace.
    if (!plain && !why.isEmpty())
        WriteTrace(QStringLiteral("Arquivo de chave não pôde ser lido: %1: %2")
                       .arg(QDir::toNativeSeparators(keyPath), why));
    return plain;
}

std::optional<QString> ProtectSecret(const QString& plain, QString* why) {
    const QString keyPath = programPath(platform::secrets::keyFileName());
    QString reason;
    const std::optional<QByteArray> key = platform::secrets::loadKey(keyPath, &reason);
    QString out = key ? platform::secrets::protect(plain, *key) : QString();
    // An empty result counts as failure even when the key loaded. Without a reason from loadKey,
    // the reason says the cryptography library is unavailable. why may be null.
    if (out.isEmpty()) {
        if (reason.isEmpty()) reason = QStringLiteral("biblioteca de criptografia indisponível");
        if (why) *why = QDir::toNativeSeparators(keyPath) + QStringLiteral(": ") + reason;
        return std::nullopt;
    }
    return out;
}

}  // namespace core
