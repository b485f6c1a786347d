#pragma once
// Settings of the updater's installation, in "VeltraRenovax.ini" beside the
// updater, section [VeltraRenovax]:
//
//   HOST                  version database server
//   PORTA                 its port (3306 when the key is absent; empty means 0)
//   BANCO, USUARIO        database and account (both "quentaro01" when absent)
//   SENHA                 the account's password, protected with the
//                         installation's key file (QUENTARO.KEY) like the
//                         main program's SENHA; a plain value is read as it is
//   PROTOCOLO             "mysql" (when absent), "MariaDB-10", "firebirdd-2.5"
//                         or empty (the last two: a Firebird server)
//   SERVIDOR_ATUALIZACAO  address of the update web server, e.g.
//                         "http://atualiza.exemplo.com.br:8080"
//   CHAVE_PUBLICA         the maker's public signing key (base64), printed by
//                         "veltra-admin create-signing-key"
//   TAMANHO_MAXIMO_PACOTE_MB
//                         the largest archive downloaded, in megabytes (1024)
//   TAMANHO_MAXIMO_EXTRAIDO_MB
//                         the most an archive may unpack to, in megabytes (4096)
//   VELOCIDADE_MINIMA_KBS the lowest average speed a download may keep, in
//                         kilobytes a second (1; 0: no minimum)
//   JANELA_VELOCIDADE_SEGUNDOS
//                         the seconds that average is taken over (60)
//   PRAZO_DOWNLOAD_SEGUNDOS
//                         the longest a download may take, in seconds (1800)
// A bound that is not a whole number in its range keeps its default.

#include <QByteArray>
#include <QString>

#include "updater/ArchiveInstaller.h"
#include "updater/Download.h"

namespace updater {

struct Settings {
    QString host;
    int port = 3306;
    QString database = QStringLiteral("quentaro01");
    QString user = QStringLiteral("quentaro01");
    QString password;  // plain, in memory only
    QString protocol = QStringLiteral("mysql");
    QString updateServer;
    QByteArray publicKey;  // raw key bytes; empty when absent or malformed
    DownloadLimits download;
    UnpackLimits unpack;
};

QString settingsFileName();
// Reads the settings file of a program folder (absent keys keep the defaults).
Settings loadSettings(const QString& programFolder);

}  // namespace updater
