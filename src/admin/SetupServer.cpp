/*
 * Prepares a new installation on a database server. First the database is made with the
 * administrator's account. Next comes a program account with rights to create schema objects, then
 * the tables filled by core::fillDatabase under that account, and last the workstations' INI with
 * protected passwords. The argument, name, INI and key checks all run before the server is
 * touched. After the database exists, undo drops what was made on any failure, except when the
 * server only refuses to create the user; in that case the administrator's account is used
 * instead. execEach runs statements and commits each one.
 */
#include "admin/SetupServer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "admin/AdminOptions.h"
#include "admin/BackupCommands.h"
#include "admin/InstallationIni.h"
#include "core/DbSetup.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbServices.h"
#include "platform/secrets/Secrets.h"

namespace admin {

namespace {

using platform::db::Connection;
using platform::db::Error;

QString native(const QString& p) {
    return QDir::toNativeSeparators(p);
}

// Runs statements one by one, each committed: later ones use what earlier ones made.
void execEach(Connection& c, const QStringList& statements) {
    // One transaction object is reused for every statement; committing after each one makes its
    // effects visible to the next, as a user must exist before its GRANTs.
    platform::db::Transaction tr(c, platform::db::Isolation::ReadCommitted, QStringLiteral("servidor"));
    platform::db::Query q(tr);
    for (const QString& stmt : statements) {
        q.setSql(stmt);
        try {
            q.exec();
            q.close();
            tr.commit();
        } catch (const Error&) {
            // A failed statement is rolled back and the error passed on, so the statements before
            // it stay committed.
            if (tr.active()) tr.rollback();
            throw;
        }
    }
}

// Undoes what a failed set-up made on the server.
void undo(const QString& name, const QString& appUser, const Account& admin) {
    // Every error is swallowed, because undo runs while another failure is already being reported.
    try {
        Connection c;
        openAs(c, name, admin);
        if (!appUser.isEmpty()) {
            try {
                // The user is dropped while connected to the database, before the database itself
                // is dropped; a failure here still lets the drop go ahead.
                execEach(c, {QStringLiteral("DROP USER %1").arg(appUser)});
            } catch (const Error&) {
            }
        }
        c.dropDatabase();
    } catch (const Error&) {
    }
}

// Makes a SQL string literal with single quotes doubled, so it's becomes 'it''s'; used for the
// generated password.
QString quoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

int setupServerCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    const QString iniOut = takeOption(args, QStringLiteral("--ini-out"));
    QString keyPath = takeOption(args, QStringLiteral("--key"));
    const QString appUser =
        takeOption(args, QStringLiteral("--app-user"), QStringLiteral("VELTRA")).toUpper();
    const QString iniHost = takeOption(args, QStringLiteral("--ini-host"));
    const Account admin = takeAccount(args, in);
    // Once the options are taken, exactly one argument (the database) must remain, and --ini-out
    // is required.
    if (args.size() != 1 || iniOut.isEmpty()) {
        err << "uso: veltra-admin setup-server SERVIDOR:CAMINHO --ini-out ARQUIVO [--key ARQUIVO] "
               "[--app-user NOME] [--ini-host ENDERECO] [--user USUARIO] [--password-stdin]\n";
        return 2;
    }
    const platform::db::DatabaseName db = platform::db::DatabaseName::parse(args.first());
    // A host is required, and the path must be absolute on the server: it starts with / or \, or
    // with a drive letter and colon such as C:\dados\X.FDB.
    if (db.host.isEmpty() ||
        !(db.path.startsWith(QLatin1Char('/')) || db.path.startsWith(QLatin1Char('\\')) ||
          (db.path.size() > 2 && db.path.at(1) == QLatin1Char(':')))) {
        err << "Informe o servidor e o caminho completo do banco no servidor (servidor:/pasta/BANCO.FDB): "
            << args.first() << "\n";
        return 2;
    }
    // The name goes unquoted into CREATE USER, GRANT and DROP USER, so only an upper-case letter
    // followed by at most 30 letters, digits or _ is accepted.
    static const QRegularExpression userName(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!userName.match(appUser).hasMatch()) {
        err << "Nome de usuário inválido para o programa: " << appUser
            << " (letras, algarismos e _, começando por letra)\n";
        return 2;
    }
    const QFileInfo ini(iniOut);
    // An existing INI stops the command before the server is touched, so no file is overwritten.
    if (ini.exists()) {
        err << "O arquivo " << native(ini.absoluteFilePath()) << " já existe; nada foi feito.\n";
        return 1;
    }
    if (!ini.absoluteDir().exists()) {
        err << "Pasta não encontrada: " << native(ini.absolutePath()) << "\n";
        return 1;
    }
    // Without --key, the key file lies next to the INI; newKey records whether it was made now,
    // for the report.
    if (keyPath.isEmpty()) keyPath = ini.absoluteDir().filePath(platform::secrets::keyFileName());
    const bool newKey = !QFileInfo::exists(keyPath);
    QString why;
    if (newKey && !platform::secrets::createKeyFile(keyPath, &why)) {
        err << "Erro ao criar o arquivo de chave: " << why << "\n";
        return 1;
    }
    const auto key = platform::secrets::loadKey(keyPath);
    if (!key) {
        err << "Arquivo de chave inválido: " << native(keyPath) << "\n";
        return 1;
    }

    // 1. The database, created by the administrator's account.
    const QString name = db.full();
    try {
        Connection::createDatabase(name, admin.user, admin.password);
    } catch (const Error& e) {
        err << "Não foi possível criar o banco de dados " << name << ": " << explainDbFailure(e, admin.user);
        return 1;
    }
    // 2. The program's own account: it owns the tables it creates next.
    QString dbUser = appUser, dbPassword = platform::secrets::randomPassword(20), madeUser;
    try {
        Connection c;
        openAs(c, name, admin);
        execEach(c, {QStringLiteral("CREATE USER %1 PASSWORD %2").arg(appUser, quoted(dbPassword))});
        madeUser = appUser;
        // What the account may create in this database: the kinds of object
        // of the schema and of its later versions. It owns what it creates,
        // so it reads, changes and alters those without further grants; it
        // gets no rights over objects of others, roles or users.
        QStringList grants;
        for (const char* kind : {"TABLE", "SEQUENCE", "VIEW", "PROCEDURE", "FUNCTION", "EXCEPTION", "DOMAIN"})
            grants << QStringLiteral("GRANT CREATE %1 TO USER %2").arg(QLatin1String(kind), appUser);
        execEach(c, grants);
        c.close();
    } catch (const Error& e) {
        // The user exists, so it was the grants that failed: both the user and the database are
        // dropped.
        if (!madeUser.isEmpty()) {
            undo(name, madeUser, admin);
            err << "Não foi possível dar ao usuário " << appUser
                << " os direitos do programa; nada ficou no servidor: " << explainDbFailure(e, admin.user);
            return 1;
        }
        // These engine messages mean the name is already taken on the server, so only the new
        // database is dropped.
        if (e.message().contains(QLatin1String("already exists"), Qt::CaseInsensitive) ||
            e.message().contains(QLatin1String("violation of PRIMARY or UNIQUE"), Qt::CaseInsensitive)) {
            undo(name, QString(), admin);
            err << "O usuário " << appUser
                << " já existe neste servidor (de outra instalação?); nada foi feito. Escolha outro nome "
                   "com --app-user.\n";
            return 1;
        }
        out << "Aviso: o servidor não permitiu criar o usuário " << appUser << " ("
            << e.message().simplified() << "); o programa usará a conta " << admin.user << ".\n";
        // Any other refusal falls back to the administrator's account, which then owns the tables
        // and goes into the INI.
        dbUser = admin.user;
        dbPassword = admin.password;
    }
    // 3. Tables and first rows, made by the program's account.
    try {
        // Run as dbUser so that the program's account owns the tables.
        core::fillDatabase(name, dbUser, dbPassword);
    } catch (const Error& e) {
        undo(name, madeUser, admin);
        err << "Não foi possível criar as tabelas do banco de dados; nada ficou no servidor: "
            << explainDbFailure(e, dbUser);
        return 1;
    }
    // 4. The workstations' settings.
    const QString host = iniHost.isEmpty() ? db.host : iniHost;
    const QString adminPassword =
        writeInstallationIni(ini.absoluteFilePath(), host, db.path, dbUser, dbPassword, *key);
    if (adminPassword.isNull()) {
        undo(name, madeUser, admin);
        err << "Erro ao gravar " << native(ini.absoluteFilePath()) << "; nada ficou no servidor.\n";
        return 1;
    }
    out << "Servidor preparado.\n";
    out << "  banco de dados: " << name << " (versão " << core::schemaVersion() << ")\n";
    out << "  usuário do banco para o programa: " << dbUser
        << (madeUser.isEmpty() ? QString() : QStringLiteral(" (criado agora; dono das tabelas)")) << "\n";
    out << "  QUENTARO.INI das estações: " << native(ini.absoluteFilePath()) << "\n";
    out << "  arquivo de chave: " << native(QFileInfo(keyPath).absoluteFilePath())
        << (newKey ? " (criado agora)" : " (já existia)") << "\n";
    out << "  usuário inicial do programa: ADMIN   senha: " << adminPassword << "\n";
    out << "Copie o QUENTARO.INI e o arquivo de chave para a pasta do programa de cada estação. As senhas\n"
           "ficam protegidas pela chave; anote agora a senha do ADMIN.\n";
    // Only the part before the first / is compared, so localhost/3050 is also warned about.
    const QString h = host.section(QLatin1Char('/'), 0, 0).toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1"))
        out << "Atenção: IP_SERVIDOR é " << host
            << "; as estações precisam do endereço do servidor na rede (use --ini-host ENDERECO).\n";
    return 0;
}

}  // namespace admin
