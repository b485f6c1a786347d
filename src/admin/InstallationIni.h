#pragma once
// The workstations' QUENTARO.INI of a new installation.

#include <QByteArray>
#include <QString>

#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"

namespace admin {

// Writes the file: the database (IP_SERVIDOR empty for the embedded engine),
// its account with the password protected under the installation's key, and
// the first user of the program, ADMIN, with a new password. Returns that
// password, or a null string when the file could not be written.
inline QString writeInstallationIni(const QString& path, const QString& host, const QString& db,
                                    const QString& user, const QString& password, const QByteArray& key) {
    platform::ini::IniFile ini;
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("NOME_SERVIDOR"), QString());
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("IP_SERVIDOR"), host);
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("BANCO"), db);
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("USUARIO"), user);
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("SENHA"),
                 platform::secrets::protect(password, key));
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("REPOSITORIO"), QString());
    ini.setValue(QStringLiteral("VELTRANOSIUM"), QStringLiteral("SERVIDOR_DOWNLOAD"), QString());
    // The first user of the installation: its password is generated here and kept protected.
    const QString adminPassword = platform::secrets::randomPassword(10);
    ini.setValue(QStringLiteral("CONTROLE_ACESSO"), QStringLiteral("LOGIN"), QStringLiteral("ADMIN"));
    ini.setValue(QStringLiteral("CONTROLE_ACESSO"), QStringLiteral("EMAIL"),
                 QStringLiteral("admin@localhost"));
    ini.setValue(QStringLiteral("CONTROLE_ACESSO"), QStringLiteral("SENHA"),
                 platform::secrets::protect(adminPassword, key));
    // The support mailbox of the error report: to be filled by the installer.
    for (const char* k : {"SMTP_HOST", "SMTP_PORT", "EMAIL", "SENHA", "DESTINATARIO"})
        ini.setValue(QStringLiteral("SUPORTE"), QLatin1String(k), QString());
    if (!ini.save(path)) return QString();
    return adminPassword;
}

}  // namespace admin
