/*
 * Reads the updater's settings from the INI file in the program folder into a Settings value,
 * starting from its defaults. Text keys are copied as they are. The password goes through reveal
 * with the folder's key file, and the public key is decoded from base64. Numeric bounds are
 * checked against a range and scaled to bytes.
 */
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
        // A key that is present but empty gives an empty string, not the default.
        return ini.contains(kSection, k) ? ini.value(kSection, k) : def;
    };
    // A whole number from least to most, times unit; else the default.
    auto bound = [&](const char* key, qint64 least, qint64 most, qint64 unit, qint64 def) {
        bool ok = false;
        const qint64 n = text(key, QString()).trimmed().toLongLong(&ok);
        // For example, TAMANHO_MAXIMO_PACOTE_MB = " 2048 " is trimmed to 2048, which lies inside
        // 1..2^20 and gives 2048*1048576 = 2,147,483,648 bytes; "abc" or 0 keeps the default.
        return ok && n >= least && n <= most ? n * unit : def;
    };
    // Up to 2^20 megabytes (a terabyte) and 2^20 kilobytes a second: the
    // products stay far from overflowing.
    const qint64 mega = 1024 * 1024, most = qint64(1) << 20;
    s.host = text("HOST", s.host);
    if (ini.contains(kSection, QStringLiteral("PORTA"))) {
        bool ok = false;
        const int port = ini.value(kSection, QStringLiteral("PORTA")).toInt(&ok);
        // Unlike the bounds, a present port that is not a number in 0..65535 becomes 0, not 3306.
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
    // Any other length, or a base64 error giving an empty array, leaves publicKey empty.
    if (key.size() == crypto_sign_PUBLICKEYBYTES) s.publicKey = key;
    DownloadLimits& d = s.download;
    d.maxBytes = bound("TAMANHO_MAXIMO_PACOTE_MB", 1, most, mega, d.maxBytes);
    // 0 is allowed here because a zero minimum turns off the speed check in the download.
    d.minBytesPerSecond = bound("VELOCIDADE_MINIMA_KBS", 0, most, 1024, d.minBytesPerSecond);
    d.speedWindowSeconds = int(bound("JANELA_VELOCIDADE_SEGUNDOS", 1, 86400, 1, d.speedWindowSeconds));
    d.deadlineSeconds = int(bound("PRAZO_DOWNLOAD_SEGUNDOS", 1, 7 * 86400, 1, d.deadlineSeconds));
    s.unpack.maxUnpackedBytes = bound("TAMANHO_MAXIMO_EXTRAIDO_MB", 1, most, mega, s.unpack.maxUnpackedBytes);
    return s;
}

}  // namespace updater
