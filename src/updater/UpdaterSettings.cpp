#include "updater/UpdaterSettings.h"

#include <sodium.h>
#include <QDir>

#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"

namespace updater {

namespace {
const QString kSection = QStringLiteral("VeltraRenovax");
}

QString settingsFileName() {
    return QStringLiteral("VeltraRenovax.ini");
}

Settings loadSettings(const QString& programFolder) {
    const QDir folder(programFolder);
    const platform::ini::IniFile ini = platform::ini::IniFile::load(folder.filePath(settingsFileName()));
    Settings s;
    auto text = [&](const char* key, const QString& def) {
        const QString k = QLatin1String(key);
        return ini.contains(kSection, k) ? ini.value(kSection, k) : def;
    };
    // A size in megabytes: a whole number above 0, else the default (in bytes).
    auto megabytes = [&](const char* key, qint64 def) {
        bool ok = false;
        const qint64 mb = text(key, QString()).trimmed().toLongLong(&ok);
        return ok && mb > 0 && mb <= (qint64(1) << 40) ? mb * 1024 * 1024 : def;
    };
    s.host = text("HOST", s.host);
    if (ini.contains(kSection, QStringLiteral("PORTA"))) {
        bool ok = false;
        const int port = ini.value(kSection, QStringLiteral("PORTA")).toInt(&ok);
        s.port = ok && port >= 0 && port <= 65535 ? port : 0;
    }
    s.database = text("BANCO", s.database);
    s.user = text("USUARIO", s.user);
    s.protocol = text("PROTOCOLO", s.protocol);
    s.updateServer = text("SERVIDOR_ATUALIZACAO", QString());
    const QString stored = text("SENHA", QString());
    if (auto plain = platform::secrets::reveal(stored, folder.filePath(platform::secrets::keyFileName())))
        s.password = *plain;
    const QByteArray key = QByteArray::fromBase64(text("CHAVE_PUBLICA", QString()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() == crypto_sign_PUBLICKEYBYTES) s.publicKey = key;
    s.unpack.maxUnpackedBytes = megabytes("TAMANHO_MAXIMO_EXTRAIDO_MB", s.unpack.maxUnpackedBytes);
    return s;
}

}  // namespace updater
