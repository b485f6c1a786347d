/*
 * Dispatches the administration program's command lines. run() takes the first word as the command
 * and hands the rest of the list to a handler, either here or in the backup and server modules.
 * Each handler returns the exit code: 0 for done, 1 for failed, 2 for wrong usage, and another
 * code where a handler defines one. Results go to out, failures to err, and passwords are read
 * from in. init-demo needs its steps in order: key file, then database, then installation ini,
 * because the ini's password is protected with that key.
 */
#include "admin/AdminCommands.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include "admin/AdminOptions.h"
#include "admin/BackupCommands.h"
#include "admin/InstallationIni.h"
#include "admin/SetupServer.h"
#include "core/DbSetup.h"
#include "core/TextUtils.h"
#include "platform/db/FbDatabase.h"
#include "platform/ini/IniFile.h"
#include "platform/richtext/RichText.h"
#include "platform/secrets/Secrets.h"
#include "platform/text/Codepage.h"

namespace admin {

namespace {

// Account options are removed from args before the count check, so only the database name may be
// left: "create-db X --user U --password-stdin" leaves [X]. The password line is read during that
// removal, even when the usage check then fails.
int createDb(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    const Account account = takeAccount(args, in);
    if (args.size() != 1) {
        err << "uso: veltra-admin create-db BANCO [--user USUARIO] [--password-stdin]\n";
        return 2;
    }
    try {
        // createDatabase reports failure by throwing platform::db::Error. Its message goes to err
        // with exit code 1, and nothing is printed to out.
        core::createDatabase(args.first(), account.user, account.password);
    } catch (const platform::db::Error& e) {
        err << "Erro ao criar o banco de dados: " << e.message() << "\n";
        return 1;
    }
    out << "Banco de dados criado: " << args.first() << " (versão " << core::schemaVersion() << ")\n";
    return 0;
}

// Exactly one argument, the path of the key file. createKeyFile fills `why` with the reason
// whenever it returns false.
int createKey(QStringList args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "uso: veltra-admin create-key ARQUIVO\n";
        return 2;
    }
    QString why;
    if (!platform::secrets::createKeyFile(args.first(), &why)) {
        err << "Erro ao criar o arquivo de chave: " << why << "\n";
        return 1;
    }
    out << "Arquivo de chave criado: " << args.first() << "\n";
    return 0;
}

int protectPassword(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    // --key is removed first and defaults to keyFileName(), so no argument may remain after it.
    QString keyPath = takeOption(args, QStringLiteral("--key"), platform::secrets::keyFileName());
    if (!args.isEmpty()) {
        err << "uso: veltra-admin protect-password [--key ARQUIVO]  (a senha é lida da entrada padrão)\n";
        return 2;
    }
    // An empty optional means the key file is absent or unusable. Standard input is not read in
    // that case.
    auto key = platform::secrets::loadKey(keyPath);
    if (!key) {
        err << "Arquivo de chave ausente ou inválido: " << keyPath << "\n";
        return 1;
    }
    // readLine drops the line ending, so a trailing newline is never part of the protected
    // password. The result is printed alone on one line, ready to be pasted as the SENHA value.
    QString plain = in.readLine();
    out << platform::secrets::protect(plain, *key) << "\n";
    return 0;
}

// The checks are ordered so that a refusal leaves the folder untouched. An existing ini without
// --replace stops with nothing done, and so does an existing database without --replace, before
// any key file or ini is made.
int initDemo(QStringList args, QTextStream& out, QTextStream& err) {
    const bool replace = takeFlag(args, QStringLiteral("--replace"));
    if (args.size() != 1) {
        err << "uso: veltra-admin init-demo PASTA_DO_PROGRAMA [--replace]\n";
        return 2;
    }
    QDir folder(args.first());
    const QString iniPath = folder.filePath(QStringLiteral("QUENTARO.INI"));
    const QString existingDb =
        QFileInfo(folder.filePath(QStringLiteral("dados/VELTRANOSIUM.FDB"))).absoluteFilePath();
    // Exit code 0: an installation that is already there counts as done, and its database is not
    // looked at.
    if (!replace && QFileInfo::exists(iniPath)) {
        out << "Instalação já existente: " << QDir::toNativeSeparators(iniPath) << "\n";
        return 0;
    }
    // The initial password printed below is stored in a new database only: an
    // existing one keeps its users, so it is replaced on request or refused.
    if (QFileInfo::exists(existingDb)) {
        if (!replace) {
            err << "Já existe um banco de dados em " << QDir::toNativeSeparators(existingDb)
                << "; nada foi alterado. Use --replace para substituí-lo por um banco novo "
                   "(os dados dele serão perdidos).\n";
            return 1;
        }
        // With --replace the database file is deleted before anything new is made. If deletion
        // fails, nothing else is touched and the exit code is 1.
        if (!QFile::remove(existingDb)) {
            err << "Não foi possível remover o banco de dados " << QDir::toNativeSeparators(existingDb)
                << "\n";
            return 1;
        }
    }
    // An existing key file in the folder is reused, so values already protected with it stay
    // readable. A new key file is created only when none is there.
    const QString keyPath = folder.filePath(platform::secrets::keyFileName());
    QString why;
    if (!QFileInfo::exists(keyPath) && !platform::secrets::createKeyFile(keyPath, &why)) {
        err << "Erro ao criar o arquivo de chave: " << why << "\n";
        return 1;
    }
    // The key is loaded back even when it was just created, so a file that cannot be read as a key
    // stops the command before the database is made.
    auto key = platform::secrets::loadKey(keyPath);
    if (!key) {
        err << "Arquivo de chave inválido: " << keyPath << "\n";
        return 1;
    }
    // mkpath also succeeds when dados already exists. The database path below is built in that
    // subfolder.
    folder.mkpath(QStringLiteral("dados"));
    const QString db =
        QFileInfo(folder.filePath(QStringLiteral("dados/VELTRANOSIUM.FDB"))).absoluteFilePath();
    // An embedded database accepts any account; the password is kept protected all the same.
    const QString dbUser = QStringLiteral("SYSDBA");
    const QString dbPassword = QStringLiteral("demo");
    // createDatabase throws on failure. The key file made above is kept in that case, and no ini
    // is written.
    if (!QFileInfo::exists(db)) {
        try {
            core::createDatabase(db, dbUser, dbPassword);
        } catch (const platform::db::Error& e) {
            err << "Erro ao criar o banco de dados: " << e.message() << "\n";
            return 1;
        }
    }
    // Returns the initial ADMIN password it wrote, or a null QString when the ini could not be
    // written. isNull tells failure apart, and the database password is handed over to be stored
    // protected with the key.
    const QString adminPassword = writeInstallationIni(iniPath, QString(), db, dbUser, dbPassword, *key);
    if (adminPassword.isNull()) {
        err << "Erro ao gravar " << iniPath << "\n";
        return 1;
    }
    out << "Instalação de demonstração criada em " << QDir::toNativeSeparators(folder.absolutePath()) << "\n";
    out << "  banco de dados: " << QDir::toNativeSeparators(db) << "\n";
    out << "  usuário inicial: ADMIN   senha: " << adminPassword << "\n";
    out << "  (a senha fica protegida no QUENTARO.INI; anote-a agora)\n";
    return 0;
}

// Serves both rtf-to-text and rtf-to-html, told apart by cmd. rtf-to-text refuses data that isRtf
// rejects. rtf-to-html falls back to the bytes as plain text (UTF-8, otherwise the ANSI code
// page), so any readable file yields HTML.
int rtfCommand(const QString& cmd, QStringList args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "uso: veltra-admin " << cmd << " ARQUIVO.rtf\n";
        return 2;
    }
    QFile f(args.first());
    if (!f.open(QIODevice::ReadOnly)) {
        err << "Não foi possível ler " << args.first() << ": " << f.errorString() << "\n";
        return 1;
    }
    const QByteArray data = f.readAll();
    if (cmd == QLatin1String("rtf-to-text")) {
        if (!platform::richtext::isRtf(data)) {
            err << "O arquivo não é um texto formatado (RTF): " << args.first() << "\n";
            return 1;
        }
        out << platform::richtext::toPlainText(data) << "\n";
        return 0;
    }
    QTextDocument doc;
    // The editor's defaults are set before read(), so text that carries no formatting of its own
    // takes them into the HTML.
    platform::richtext::setEditorDefaults(&doc);
    if (!platform::richtext::read(data, &doc)) doc.setPlainText(platform::text::decodeUtf8OrAnsi(data));
    out << core::RichTextToHtml(&doc) << "\n";
    return 0;
}

// The maker's signing key of the update archives: the secret key (base64) in
// a file only its owner reads; the public key goes into the updater's
// settings (CHAVE_PUBLICA).
int createSigningKey(QStringList args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "uso: veltra-admin create-signing-key ARQUIVO_DA_CHAVE\n";
        return 2;
    }
    // sodium_init returns a negative value only on failure. A repeated call returns 1, which is
    // accepted here.
    if (sodium_init() < 0) {
        err << "libsodium indisponível\n";
        return 1;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // crypto_sign_keypair makes an Ed25519 pair. The secret key's bytes, which in libsodium
    // include the public key, are base64-encoded for the file, and the raw array is then wiped.
    crypto_sign_keypair(pk, sk);
    const QByteArray text =
        QByteArray(reinterpret_cast<const char*>(sk), sizeof sk).toBase64() + QByteArrayLiteral("\n");
    sodium_memzero(sk, sizeof sk);
    const QByteArray path = QFile::encodeName(args.first());
    // O_EXCL refuses an existing file, so an earlier signing key is never overwritten. Mode 0600
    // is set at creation, so the file is never readable by others while the secret is written; the
    // umask can only narrow it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        err << "Não foi possível criar o arquivo da chave (já existe?): " << args.first() << "\n";
        return 1;
    }
    // A short write counts as failure just like a failed close. The file is then unlinked, so no
    // truncated key stays under the name.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        err << "Erro ao gravar o arquivo da chave: " << args.first() << "\n";
        return 1;
    }
    out << "Chave de assinatura criada: " << args.first() << "\n";
    out << "Chave pública (CHAVE_PUBLICA do VeltraRenovax.ini):\n";
    // Only the public key is printed, base64-encoded, for the updater's settings. The secret stays
    // in the file alone.
    out << QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64()) << "\n";
    return 0;
}

// Signs an update archive: the detached Ed25519 signature of the whole file
// goes to ARCHIVE.sig, to be published beside the archive.
int signUpdate(QStringList args, QTextStream& out, QTextStream& err) {
    // --key has no default here: the key file must always be named, or the command exits with 2.
    const QString keyPath = takeOption(args, QStringLiteral("--key"));
    if (args.size() != 1 || keyPath.isEmpty()) {
        err << "uso: veltra-admin sign-update ARQUIVO.zip --key ARQUIVO_DA_CHAVE\n";
        return 2;
    }
    if (sodium_init() < 0) {
        err << "libsodium indisponível\n";
        return 1;
    }
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        err << "Não foi possível ler o arquivo da chave: " << keyPath << "\n";
        return 1;
    }
    // trimmed() drops the newline that create-signing-key writes. AbortOnBase64DecodingErrors
    // yields an empty array on bad base64, which the size check then rejects.
    QByteArray sk =
        QByteArray::fromBase64(keyFile.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (sk.size() != crypto_sign_SECRETKEYBYTES) {
        // Every exit after the key is decoded wipes it first, including the failed opening of the
        // archive below.
        sodium_memzero(sk.data(), size_t(sk.size()));
        err << "Arquivo da chave inválido: " << keyPath << "\n";
        return 1;
    }
    QFile archive(args.first());
    if (!archive.open(QIODevice::ReadOnly)) {
        sodium_memzero(sk.data(), size_t(sk.size()));
        err << "Não foi possível ler " << args.first() << ": " << archive.errorString() << "\n";
        return 1;
    }
    // The whole archive is read into memory and signed in one call. The signature is detached, so
    // the archive itself is not changed.
    const QByteArray data = archive.readAll();
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(sk.constData()));
    sodium_memzero(sk.data(), size_t(sk.size()));
    const QString sigPath = args.first() + QStringLiteral(".sig");
    QFile sigFile(sigPath);
    // Truncate replaces an earlier signature of the same archive. A failed open, a short write or
    // a failed flush all end with exit code 1.
    if (!sigFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        sigFile.write(reinterpret_cast<const char*>(sig), sizeof sig) != qint64(sizeof sig) ||
        !sigFile.flush()) {
        err << "Erro ao gravar " << sigPath << "\n";
        return 1;
    }
    out << "Assinatura gravada: " << sigPath << "\n";
    return 0;
}

}  // namespace

// run() prints this text to out for --help, -h or help (exit 0), and to err when there are no
// arguments or the command is unknown (exit 2).
QString usage() {
    return QStringLiteral(
        "veltra-admin: administração de instalações do VELTRANOSIUM\n"
        "\n"
        "Uso: veltra-admin COMANDO [argumentos]\n"
        "\n"
        "Comandos:\n"
        "  create-db BANCO [--user USUARIO] [--password-stdin]\n"
        "      Cria um banco de dados novo com as tabelas e os registros iniciais.\n"
        "      BANCO é um caminho (banco embarcado, sem servidor) ou servidor:caminho.\n"
        "      A senha vem da entrada padrão com --password-stdin, senão de ISC_PASSWORD.\n"
        "  create-key ARQUIVO\n"
        "      Cria o arquivo de chave da instalação (QUENTARO.KEY), que protege as senhas\n"
        "      guardadas. Copie o mesmo arquivo para a pasta do programa de cada estação.\n"
        "  protect-password [--key ARQUIVO]\n"
        "      Lê uma senha da entrada padrão e imprime sua forma protegida, para o valor\n"
        "      SENHA do QUENTARO.INI.\n"
        "  init-demo PASTA [--replace]\n"
        "      Cria na pasta do programa uma instalação de demonstração: banco embarcado,\n"
        "      QUENTARO.INI e arquivo de chave. Recusa uma pasta que já tem banco de dados;\n"
        "      com --replace o banco existente é apagado e criado de novo, com novo\n"
        "      QUENTARO.INI e nova senha inicial.\n"
        "  backup BANCO ARQUIVO [--verify] [--group GRUPO]\n"
        "      Faz a cópia de segurança do banco no formato do Firebird (como o gbak), uma\n"
        "      linha por tabela. Com --verify, restaura a cópia em um banco temporário e\n"
        "      confere as tabelas com o banco. Num servidor, ARQUIVO é um caminho do servidor.\n"
        "      A cópia contém o banco inteiro: só o dono a lê (o usuário do servidor, quando é\n"
        "      ele quem a grava), e também o GRUPO dado com --group.\n"
        "  verify-backup ARQUIVO BANCO\n"
        "      Confere uma cópia já feita com o estado atual do banco, como --verify.\n"
        "  restore ARQUIVO BANCO [--replace]\n"
        "      Restaura uma cópia de segurança. Recusa um banco existente sem --replace; a\n"
        "      restauração é feita num banco temporário ao lado e só substitui o banco\n"
        "      existente quando terminou bem.\n"
        "  check BANCO\n"
        "      Verifica a estrutura (validação completa do Firebird) e o conteúdo (lê uma vez\n"
        "      cada registro e cada texto) e diz o que achou de danificado (código de saída\n"
        "      0 nada encontrado, 1 danificado, 3 não verificado).\n"
        "  setup-server SERVIDOR:CAMINHO --ini-out ARQUIVO [--key ARQUIVO] [--app-user NOME]\n"
        "               [--ini-host ENDERECO]\n"
        "      Prepara um servidor de uma vez: cria o banco com a conta do administrador\n"
        "      (SYSDBA), cria um usuário próprio do programa (VELTRA, ou --app-user) dono das\n"
        "      tabelas, cria o arquivo de chave se preciso e grava o QUENTARO.INI das\n"
        "      estações com a senha protegida. --ini-host é o endereço do servidor visto\n"
        "      das estações (senão, o SERVIDOR informado).\n"
        "  Os comandos de banco aceitam --user USUARIO (ou ISC_USER; senão SYSDBA) e\n"
        "  --password-stdin (senão a senha vem de ISC_PASSWORD).\n"
        "  create-signing-key ARQUIVO_DA_CHAVE\n"
        "      Cria a chave de assinatura das atualizações (do fabricante; guarde-a fora das\n"
        "      instalações) e imprime a chave pública, valor CHAVE_PUBLICA do VeltraRenovax.ini.\n"
        "  sign-update ARQUIVO.zip --key ARQUIVO_DA_CHAVE\n"
        "      Assina um pacote de atualização: grava ARQUIVO.zip.sig, a publicar ao lado do\n"
        "      pacote no servidor de atualização (/oplem/Veltrapak.zip.sig).\n"
        "  rtf-to-text ARQUIVO.rtf\n"
        "      Imprime o texto de um texto formatado (RTF), parágrafos em linhas.\n"
        "  rtf-to-html ARQUIVO.rtf\n"
        "      Imprime o HTML que os e-mails do sistema geram a partir do texto formatado.\n"
        "  --help\n"
        "      Mostra este texto.\n");
}

int run(const QStringList& argsIn, QTextStream& in, QTextStream& out, QTextStream& err) {
    QStringList args = argsIn;
    // Help is recognised only as the first word. Later words go to the chosen handler as its
    // arguments.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("help")) {
        (args.isEmpty() ? err : out) << usage();
        return args.isEmpty() ? 2 : 0;
    }
    // Each handler gets the remaining list by value, so the options it removes do not change this
    // list.
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("create-db")) return createDb(args, in, out, err);
    if (cmd == QLatin1String("create-key")) return createKey(args, out, err);
    if (cmd == QLatin1String("protect-password")) return protectPassword(args, in, out, err);
    if (cmd == QLatin1String("init-demo")) return initDemo(args, out, err);
    if (cmd == QLatin1String("create-signing-key")) return createSigningKey(args, out, err);
    if (cmd == QLatin1String("sign-update")) return signUpdate(args, out, err);
    if (cmd == QLatin1String("backup")) return backupCommand(args, in, out, err);
    if (cmd == QLatin1String("verify-backup")) return verifyBackupCommand(args, in, out, err);
    if (cmd == QLatin1String("restore")) return restoreCommand(args, in, out, err);
    if (cmd == QLatin1String("check")) return checkCommand(args, in, out, err);
    if (cmd == QLatin1String("setup-server")) return setupServerCommand(args, in, out, err);
    // Both RTF commands share one handler, which needs the command word to choose between text and
    // HTML output.
    if (cmd == QLatin1String("rtf-to-text") || cmd == QLatin1String("rtf-to-html"))
        return rtfCommand(cmd, args, out, err);
    // An unknown command prints the whole usage after the error and exits with 2, like the other
    // usage errors.
    err << "Comando desconhecido: " << cmd << "\n\n" << usage();
    return 2;
}

}  // namespace admin
