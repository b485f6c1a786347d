#pragma once
// Preparing an installation on a database server in one pass.

#include <QStringList>
#include <QTextStream>

namespace admin {

// setup-server SERVIDOR:CAMINHO --ini-out ARQUIVO [--key ARQUIVO] [--app-user NOME]
//     [--ini-host ENDERECO] [--user USUARIO] [--password-stdin]
int setupServerCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace admin
