/*
 * Runs the backup, verify-backup, restore and check commands against a Firebird database: embedded
 * (a bare path) or on a server (host:path). It uses the engine's services and plain connections.
 * Engine errors are sorted by their message text into a few kinds, which choose the words shown
 * and, for check, the exit code (0 sound, 1 damaged, 3 not verified). Where this process reaches
 * the files, backup and restore first write a uniquely named file beside the target and rename it
 * into place only when it is whole. Verification summarises every user table (row count and an
 * order-independent digest) in the source and in a restored temporary copy, then compares them.
 */
#include "admin/BackupCommands.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "admin/AdminOptions.h"
#include "admin/ContentCheck.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbServices.h"

namespace admin {

namespace {

using platform::db::DatabaseName;
using platform::db::Error;
using platform::db::Services;

// Compared with gdsCode() in classify, beside the tests on the message text.
constexpr long kLoginRefused = 335544472;  // isc_login

QString native(const QString& p) {
    return QDir::toNativeSeparators(p);
}

// Case-insensitive substring test used by every message match below.
bool has(const QString& text, const char* what) {
    return text.contains(QLatin1String(what), Qt::CaseInsensitive);
}

// The engine found a page marked as enciphered. This system never enciphers
// its database (no key is ever configured), so the mark is a damaged page
// header, not a missing key.
bool pageTakenForCiphered(const Error& e) {
    return has(e.message(), "crypt plugin") || has(e.message(), "appears encrypted");
}

// What kind of failure the engine reported.
enum class Failure { Login, Network, Space, Missing, Permission, InUse, Exists, NotBackup, Damaged, Other };

// The order of the tests settles overlapping messages. "already exists" is Exists before any
// Missing test. A backup-format complaint such as "backup file is corrupt" is NotBackup before the
// general "corrupt" of Damaged. "shutdown" or "cannot validate" count as InUse, which check uses
// to fall back to the validation of a database in use. A message that matches nothing is Other.
Failure classify(const Error& e) {
    const QString m = e.message();
    if (e.gdsCode() == kLoginRefused || has(m, "user name and password are not defined"))
        return Failure::Login;
    if (has(m, "Unable to complete network request") || has(m, "Connection refused") ||
        has(m, "failed to establish a connection"))
        return Failure::Network;
    if (has(m, "No space left") || has(m, "disk full") || has(m, "insufficient space") ||
        has(m, "disk space exhausted"))
        return Failure::Space;
    if (has(m, "already exists")) return Failure::Exists;
    if (has(m, "No such file or directory") || has(m, "cannot open backup file") ||
        has(m, "cannot find the file"))
        return Failure::Missing;
    if (has(m, "Permission denied") || has(m, "Access is denied") || has(m, "no permission for"))
        return Failure::Permission;
    if (has(m, "object in use") || has(m, "lock time-out") || has(m, "shutdown") || has(m, "is in use") ||
        has(m, "cannot validate") || has(m, "exclusive"))
        return Failure::InUse;
    if (has(m, "expected backup") || has(m, "not a valid backup") || has(m, "unexpected end of file") ||
        has(m, "bad attribute") || has(m, "Invalid metadata") || has(m, "unexpected end") ||
        has(m, "backup file is corrupt") || has(m, "do not recognize record type") ||
        has(m, "wrong length") || has(m, "do not understand BLOB"))
        return Failure::NotBackup;
    if (has(m, "corrupt") || has(m, "consistency check") || has(m, "wrong page type") ||
        has(m, "not a valid database") || has(m, "checksum") || has(m, "bugcheck") || pageTakenForCiphered(e))
        return Failure::Damaged;
    return Failure::Other;
}

// The failure in plain words, then the engine's own message for support.
QString explain(const Error& e, const QString& user) {
    // Each message ends with the engine's own text on one line (simplified() folds its line
    // breaks), so support still sees it behind the plain words.
    QString what;
    switch (classify(e)) {
        case Failure::Login:
            what = QStringLiteral(
                       "Usuário ou senha do banco de dados não aceitos (usuário %1). Informe a "
                       "senha com --password-stdin ou ISC_PASSWORD.")
                       .arg(user);
            break;
        case Failure::Network:
            what = QStringLiteral("Não foi possível contatar o servidor do banco de dados.");
            break;
        case Failure::Space:
            what = QStringLiteral("Espaço em disco insuficiente: libere espaço ou escolha outro destino.");
            break;
        case Failure::Missing:
            what = QStringLiteral("Arquivo ou pasta não encontrado.");
            break;
        case Failure::Permission:
            what = QStringLiteral("Sem permissão de acesso ao arquivo ou à pasta.");
            break;
        case Failure::InUse:
            what = QStringLiteral(
                "O banco de dados está em uso: feche o programa nas estações e tente de novo.");
            break;
        case Failure::Exists:
            what = QStringLiteral("Já existe um banco de dados nesse caminho.");
            break;
        case Failure::NotBackup:
            what = QStringLiteral(
                "O arquivo não é uma cópia de segurança do banco de dados, ou está danificado.");
            break;
        case Failure::Damaged:
            // Damaged has two wordings: a page taken for an enciphered one gets its own
            // explanation.
            what =
                pageTakenForCiphered(e)
                    ? QStringLiteral(
                          "O arquivo do banco de dados está danificado: o cabeçalho de uma página foi "
                          "alterado (o Firebird a toma por uma página cifrada, e este banco não é cifrado).")
                    : QStringLiteral(
                          "O arquivo do banco de dados está danificado ou não é um banco de dados.");
            break;
        case Failure::Other:
            what = QStringLiteral("O Firebird recusou a operação.");
            break;
    }
    return what + QStringLiteral("\n  (mensagem do Firebird: ") + e.message().simplified() +
           QStringLiteral(")\n");
}

// Progress of a backup or a restore from the engine's verbose output: a line per table.
Services::LineHandler progress(QTextStream& out) {
    // The handler holds a reference to out, so it must not outlive the stream. The patterns are
    // static, built once and shared by every handler. Example: "gbak: writing data for table
    // CLIENTES" prints "Copiando a tabela CLIENTES", and "120 records written" prints "  120
    // registros". Every other line is dropped, and each printed line is flushed so progress shows
    // while the engine works.
    return [&out](const QString& raw) {
        static const QRegularExpression table(QStringLiteral("^(writing|restoring) data for table (.+)$"));
        static const QRegularExpression rows(QStringLiteral("^(\\d+) records (written|restored)$"));
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("gbak:"))) line = line.mid(5).trimmed();
        QRegularExpressionMatch m = table.match(line);
        if (m.hasMatch()) {
            out << (m.captured(1) == QLatin1String("writing") ? "Copiando" : "Restaurando") << " a tabela "
                << m.captured(2).trimmed() << "\n";
            out.flush();
            return;
        }
        m = rows.match(line);
        if (m.hasMatch()) {
            out << "  " << m.captured(1) << " registros\n";
            out.flush();
        }
    };
}

// A path of the engine that this process reaches as a file: always on the
// embedded engine; on a server of this computer when the folder is here.
bool reachable(const DatabaseName& db, const QString& path) {
    // localHost() decides whether the server is this computer. Even then, the path must be
    // absolute and its folder must exist here; otherwise the engine alone handles the file.
    if (db.host.isEmpty()) return true;
    return db.localHost() && QDir::isAbsolutePath(path) && QFileInfo(QFileInfo(path).absolutePath()).isDir();
}

// A new name beside a path, in the same folder (the path's own separators).
QString beside(const QString& path, const QString& tag) {
    // Example: "/bk/copia.fbk" with tag "copiando" gives "/bk/.copia.fbk.copiando-" followed by
    // the first ten hex characters of a new UUID. A path with no separator gives cut -1, so the
    // folder part is empty. The random tail keeps the name apart from the target and from another
    // run's temporary file.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = path.left(cut + 1), name = path.mid(cut + 1);
    return folder + QLatin1Char('.') + name + QLatin1Char('.') + tag + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::Id128).left(10);
}

bool absoluteOnServer(const QString& path) {
    // Complete means a leading slash or backslash, or a drive letter as in "C:x" (at least three
    // characters).
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')) ||
           (path.size() > 2 && path.at(1) == QLatin1Char(':'));
}

// Database name and path of a command line: a bare path of the embedded
// engine made absolute; a server's path must be complete.
bool resolve(const QString& arg, DatabaseName* db, QTextStream& err) {
    *db = DatabaseName::parse(arg);
    if (db->host.isEmpty()) {
        // An embedded path is made absolute against the working directory, so later checks and
        // messages use the full path.
        db->path = QFileInfo(db->path).absoluteFilePath();
        return true;
    }
    // A server path must be absolute. A relative one is refused, and every caller then returns 2.
    if (!absoluteOnServer(db->path)) {
        err << "Informe o caminho completo do banco no servidor (servidor:/pasta/BANCO.FDB): " << arg << "\n";
        return false;
    }
    return true;
}

// Drops a database this command made; a file left behind goes too.
void dropQuietly(const DatabaseName& db, const QString& path, const Account& a) {
    // Errors are swallowed, because the drop is cleanup after an outcome already decided. The drop
    // goes through the engine, which also works on a server. The file removal afterwards applies
    // only where this process reaches the path, as with a file the engine never opened as a
    // database.
    try {
        platform::db::Connection c;
        openAs(c, DatabaseName{db.host, path}.full(), a);
        c.dropDatabase();
    } catch (const Error&) {
    }
    if (reachable(db, path) && QFileInfo::exists(path)) QFile::remove(path);
}

// ------------------------------------------------------------- verification

struct TableSummary {
    qint64 rows = 0;
    // A sum of per-row hashes: it wraps around on overflow and does not depend on the order the
    // rows come in.
    quint64 digest = 0;
};
using Summary = QMap<QString, TableSummary>;

// Row count and a digest of the contents (independent of the rows' order) of
// every user table, as the transaction sees them.
Summary summarize(platform::db::Transaction& tr) {
    // Only user tables are read. System relations, views and non-zero relation types are left out,
    // and the names are TRIMmed because the catalogue pads them.
    Summary s;
    platform::db::Query names(tr);
    names.setSql(QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0 ORDER BY 1"));
    QStringList tables;
    // The names are collected and their cursor closed before the per-table queries start, so only
    // one query is open at a time.
    for (names.open(); !names.atEnd(); names.next()) tables << names.value(0).toString();
    names.close();
    for (const QString& t : tables) {
        platform::db::Query q(tr);
        // The name is quoted, with inner double quotes doubled, so mixed-case names are read as
        // they are.
        q.setSql(QStringLiteral("SELECT * FROM \"%1\"").arg(QString(t).replace(QLatin1Char('"'), "\"\"")));
        TableSummary ts;
        QByteArray row;
        for (q.open(); !q.atEnd(); q.next()) {
            row.clear();
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                QByteArray bytes;
                // Each value is added as its byte length, a colon and its bytes, so column
                // boundaries cannot shift: "ab","c" gives "2:ab1:c" and "a","bc" gives "1:a2:bc".
                // NULL gets its own marker, binary values go in as they are, and other values go
                // in as UTF-8 text.
                if (v.isNull())
                    bytes = QByteArrayLiteral("\x01null");
                else if (v.typeId() == QMetaType::QByteArray)
                    bytes = v.toByteArray();
                else
                    bytes = v.toString().toUtf8();
                row += QByteArray::number(bytes.size()) + ':' + bytes;
            }
            // Each row is hashed on its own and mixed in by addition, so the digest is the same in
            // any row order. Duplicate rows still add once each.
            const quint64 h = quint64(qHashBits(row.constData(), size_t(row.size()), 0x5bd1e995u));
            ts.digest += h * 0x9e3779b97f4a7c15ull + (h >> 29);
            ++ts.rows;
        }
        s.insert(t, ts);
    }
    return s;
}

qint64 totalRows(const Summary& s) {
    qint64 n = 0;
    for (const TableSummary& t : s) n += t.rows;
    return n;
}

// Restores the backup into a temporary database beside it and compares every
// user table with the source's summary. Returns the exit code.
int verifyAgainst(const Summary& source, const DatabaseName& db, const QString& file, const Account& a,
                  QTextStream& out, QTextStream& err) {
    out << "Verificando a cópia: restauração em um banco temporário...\n";
    out.flush();
    const Services svc(db.host, a.user, a.password);
    // The temporary database is named beside the backup file, so on a server it lies in the
    // backup's folder there.
    const QString temp = beside(file, QStringLiteral("verificacao")) + QStringLiteral(".fdb");
    Summary copy;
    try {
        svc.restore(file, temp, false, nullptr);
        platform::db::Connection c;
        openAs(c, DatabaseName{db.host, temp}.full(), a);
        // A read-only snapshot gives one consistent view for the whole summary of the restored
        // copy.
        platform::db::Transaction tr(c, platform::db::Isolation::Snapshot, QStringLiteral("verificacao"));
        tr.start(platform::db::Access::ReadOnly);
        copy = summarize(tr);
        tr.commit();
        c.close();
    } catch (const Error& e) {
        // Space, permission, login and network failures mean the copy could not be checked. Any
        // other failure means the copy cannot be restored and is reported as damaged.
        dropQuietly(db, temp, a);
        if (classify(e) == Failure::Space || classify(e) == Failure::Permission ||
            classify(e) == Failure::Login || classify(e) == Failure::Network) {
            err << "Não foi possível verificar a cópia " << native(file) << ": " << explain(e, a.user);
        } else {
            err << "A cópia de segurança " << native(file)
                << " está danificada: ela não pode ser restaurada. Faça uma nova cópia.\n  (mensagem do "
                   "Firebird: "
                << e.message().simplified() << ")\n";
        }
        return 1;
    }
    // The temporary database is dropped before the comparison, just as on failure.
    dropQuietly(db, temp, a);
    QStringList problems;
    // A table is compared by row count first, and by digest only when the counts agree, so each
    // table gives at most one problem line. Tables present only in the copy are listed after.
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        if (!copy.contains(it.key())) {
            problems << QStringLiteral("tabela %1: ausente na cópia").arg(it.key());
            continue;
        }
        const TableSummary& c = copy.value(it.key());
        if (c.rows != it->rows)
            problems << QStringLiteral("tabela %1: %2 registros no banco, %3 na cópia")
                            .arg(it.key())
                            .arg(it->rows)
                            .arg(c.rows);
        else if (c.digest != it->digest)
            problems << QStringLiteral("tabela %1: os dados da cópia diferem dos do banco").arg(it.key());
    }
    for (auto it = copy.cbegin(); it != copy.cend(); ++it)
        if (!source.contains(it.key()))
            problems << QStringLiteral("tabela %1: só existe na cópia").arg(it.key());
    if (!problems.isEmpty()) {
        err << "A cópia de segurança " << native(file) << " NÃO confere com o banco de dados:\n";
        for (const QString& p : problems) err << "  " << p << "\n";
        err << "A cópia pode estar danificada, ou o banco foi alterado durante a cópia: faça uma nova cópia "
               "com o programa fechado nas estações.\n";
        return 1;
    }
    out << "Verificação concluída: a cópia foi restaurada e confere com o banco de dados (" << source.size()
        << " tabelas, " << totalRows(source) << " registros).\n";
    return 0;
}

// The source's snapshot for a verification: one transaction for every table.
struct SourceSnapshot {
    // The transaction is optional so that it can be made after the connection opens. It is
    // declared after the connection, so it is destroyed before it.
    platform::db::Connection connection;
    std::optional<platform::db::Transaction> transaction;
    void open(const DatabaseName& db, const Account& a) {
        openAs(connection, db.full(), a);
        transaction.emplace(connection, platform::db::Isolation::Snapshot, QStringLiteral("verificacao"));
        transaction->start(platform::db::Access::ReadOnly);
    }
};

// ------------------------------------------------------------- the copy's file

// A backup holds the whole database: it is readable by its owner alone, or
// by the owner and a group the installation names for its copies. The file
// is made with that access before the engine writes into it, so no reader
// gets in while it is written; where a server of this computer writes it,
// the file belongs to the server's account (the owner of the database file),
// which also restores from it.
class CopyFile {
public:
    CopyFile(const DatabaseName& db, const QString& path, std::optional<gid_t> group)
        : path_(path), group_(group) {
        // For a server, the database file's owner is found by stat on the same path here. If that
        // path is not on this computer, or this process is neither root nor that owner, nothing is
        // made and the engine creates the file itself. Otherwise the file is created empty with
        // 0600, given to the server's account when running as root, and left for the engine to
        // fill.
        const QByteArray name = QFile::encodeName(path);
        std::optional<std::pair<uid_t, gid_t>> server;
        if (!db.host.isEmpty()) {
            struct stat st {};
            if (::stat(QFile::encodeName(db.path).constData(), &st) != 0) return;  // the server makes it
            server = std::make_pair(st.st_uid, st.st_gid);
            // Another account that this one cannot hand the file to: the server makes it.
            if (::geteuid() != 0 && ::geteuid() != st.st_uid) return;
        }
        // The name from beside() is new, so an existing file there is an error, never something to
        // overwrite.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = qt_error_string(errno);
            return;
        }
        bool ok = true;
        if (server && ::geteuid() == 0) ok = ::fchown(fd, server->first, server->second) == 0;
        if (ok) ok = ::fchmod(fd, 0600) == 0;  // whatever the umask left
        if (!ok) error_ = qt_error_string(errno);
        ::close(fd);
        // On a failed chown or chmod the empty file is removed as well, so a non-empty error()
        // always means no file was left.
        if (!ok) {
            ::unlink(name.constData());
        }
    }

    // The file could not be made (then nothing is there).
    QString error() const { return error_; }

    // The access of the finished copy; false (with the reason) when it could not be set.
    bool finish(QString* why) const {
        const QByteArray name = QFile::encodeName(path_);
        // With a group, the finished copy gets that group and 0640, so the group can read but not
        // write it. Without a group it stays 0600. uid -1 leaves the owner unchanged.
        const mode_t mode = group_ ? 0640 : 0600;
        if ((group_ && ::chown(name.constData(), uid_t(-1), *group_) != 0) ||
            ::chmod(name.constData(), mode) != 0) {
            *why = qt_error_string(errno);
            return false;
        }
        return true;
    }

private:
    QString path_;
    std::optional<gid_t> group_;
    QString error_;
};

bool checkSourceExists(const DatabaseName& db, QTextStream& err) {
    // Only an embedded database is looked for here. A server's path is left for the engine to
    // report.
    if (!db.host.isEmpty() || QFileInfo(db.path).isFile()) return true;
    err << "Banco de dados não encontrado: " << native(db.path) << "\n";
    return false;
}

}  // namespace

// Makes explain() available outside this file.
QString explainDbFailure(const Error& e, const QString& user) {
    return explain(e, user);
}

// The steps run in order: options, group lookup, path resolution, destination checks, the empty
// copy file, the source snapshot, the backup, access, rename, then verification. No exit before
// the backup leaves a file behind.
int backupCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    const Account a = takeAccount(args, in);
    const bool verify = takeFlag(args, QStringLiteral("--verify"));
    const QString groupName = takeOption(args, QStringLiteral("--group"));
    DatabaseName db;
    if (args.size() != 2) {
        err << "uso: veltra-admin backup BANCO ARQUIVO [--verify] [--group GRUPO] [--user USUARIO] "
               "[--password-stdin]\n";
        return 2;
    }
    std::optional<gid_t> group;
    if (!groupName.isEmpty()) {
        // The group is looked up on this computer, because CopyFile sets it by id. An unknown name
        // is a usage error (2).
        const struct group* g = ::getgrnam(QFile::encodeName(groupName).constData());
        if (!g) {
            err << "Grupo não encontrado neste computador: " << groupName << "\n";
            return 2;
        }
        group = g->gr_gid;
    }
    if (!resolve(args.at(0), &db, err)) return 2;
    QString file = args.at(1);
    // An embedded destination is made absolute here. A server destination must already be an
    // absolute path on the server.
    if (db.host.isEmpty())
        file = QFileInfo(file).absoluteFilePath();
    else if (!absoluteOnServer(file)) {
        err << "Informe o caminho completo do arquivo de cópia no servidor: " << file << "\n";
        return 2;
    }
    if (!checkSourceExists(db, err)) return 1;
    // local: this process can reach the destination file, so it writes beside it, sets the access
    // and renames it. Otherwise the engine writes the final name directly.
    const bool local = reachable(db, file);
    if (db.host.isEmpty() && !QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        err << "Pasta de destino não encontrada: " << native(QFileInfo(file).absolutePath()) << "\n";
        return 1;
    }
    // The copy is written beside its final name and put in place when it is
    // whole: a failed backup leaves an earlier copy of the same name as it was.
    const QString target = local ? beside(file, QStringLiteral("copiando")) : file;
    std::optional<CopyFile> copy;
    if (local) {
        copy.emplace(db, target, group);
        if (!copy->error().isEmpty()) {
            err << "Não foi possível gravar " << native(file) << ": " << copy->error() << "\n";
            return 1;
        }
    }
    SourceSnapshot source;
    out << "Cópia de segurança de " << native(db.full()) << " para " << native(file) << "\n";
    out.flush();
    try {
        // The snapshot is opened before the backup starts, so the verification summary shows the
        // database as it was then. A change made during the backup shows up as a difference.
        if (verify) source.open(db, a);
        Services(db.host, a.user, a.password).backup(db.path, target, progress(out));
    } catch (const Error& e) {
        // A failed backup removes only the temporary file, leaving any earlier copy under the
        // final name.
        if (local) QFile::remove(target);
        err << "A cópia de segurança falhou: " << explain(e, a.user);
        return 1;
    }
    QString why;
    // Access is set on the temporary file before the rename, so the final name gets the access
    // that was set. A failure here is only a warning, and the backup still counts.
    if (copy && !copy->finish(&why)) {
        // The copy is whole; who may read it is said, for the administrator to set.
        err << "Atenção: não foi possível restringir o acesso à cópia (" << why
            << "): ela pode ser lida por outros usuários deste computador. Ajuste com chmod 600 "
            << native(file) << "\n";
    }
    // rename() replaces an earlier copy of the same name in one step. On failure the temporary
    // file is removed and the earlier copy stays.
    if (local && ::rename(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(target);
        err << "Não foi possível gravar " << native(file) << ": " << qt_error_string(errno) << "\n";
        return 1;
    }
    out << "Cópia de segurança concluída: " << native(file);
    // The size is shown only where this process can read the file.
    if (local)
        out << " (" << QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(QFileInfo(file).size())
            << ")";
    out << "\n";
    if (!verify) return 0;
    Summary summary;
    try {
        // The summary is read from the snapshot opened before the backup, not from the database as
        // it is now.
        summary = summarize(*source.transaction);
        source.transaction->commit();
        source.connection.close();
    } catch (const Error& e) {
        err << "Não foi possível ler o banco de dados para a verificação: " << explain(e, a.user);
        return 1;
    }
    return verifyAgainst(summary, db, file, a, out, err);
}

// The arguments come as ARQUIVO BANCO, the reverse of backup's. The database is summarised as it
// is now, so a change made since the backup is reported as a difference.
int verifyBackupCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    const Account a = takeAccount(args, in);
    DatabaseName db;
    if (args.size() != 2) {
        err << "uso: veltra-admin verify-backup ARQUIVO BANCO [--user USUARIO] [--password-stdin]\n";
        return 2;
    }
    if (!resolve(args.at(1), &db, err)) return 2;
    QString file = args.at(0);
    if (db.host.isEmpty()) file = QFileInfo(file).absoluteFilePath();
    // The backup file's existence is checked only where this process reaches it. Otherwise the
    // restore in verifyAgainst reports a missing file.
    if (reachable(db, file) && !QFileInfo(file).isFile()) {
        err << "Arquivo de cópia não encontrado: " << native(file) << "\n";
        return 1;
    }
    if (!checkSourceExists(db, err)) return 1;
    Summary summary;
    try {
        SourceSnapshot source;
        source.open(db, a);
        summary = summarize(*source.transaction);
        source.transaction->commit();
        source.connection.close();
    } catch (const Error& e) {
        err << "Não foi possível ler o banco de dados: " << explain(e, a.user);
        return 1;
    }
    return verifyAgainst(summary, db, file, a, out, err);
}

namespace {

// Other attachments of an existing database (the engine's own ones aside).
int otherAttachments(const DatabaseName& db, const Account& a) {
    // Counts the other user connections in the monitoring table. This connection and system
    // attachments are left out.
    platform::db::Connection c;
    openAs(c, db.full(), a);
    platform::db::Transaction tr(c, platform::db::Isolation::ReadCommitted, QStringLiteral("conexoes"));
    platform::db::Query q(tr);
    q.setSql(
        QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                       "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
    q.open();
    const int n = q.value(0).toInt();
    q.close();
    tr.commit();
    c.close();
    return n;
}

// The counts of the full validation's report ("Number of data page errors : 1").
QStringList validationCounts(const QString& message) {
    // Example: "Number of data page errors : 1" becomes "páginas de dados danificadas: 1". A kind
    // not in the table keeps the engine's words, so "Number of foo : 2" gives "foo: 2".
    static const struct {
        const char* engine;
        const char* words;
    } kinds[] = {
        {"record level errors", "registros danificados"},
        {"blob page errors", "páginas de textos e anexos danificadas"},
        {"data page errors", "páginas de dados danificadas"},
        {"index page errors", "páginas de índice danificadas"},
        {"pointer page errors", "páginas de ponteiros danificadas"},
        {"transaction page errors", "páginas de transações danificadas"},
        {"database page errors", "páginas do banco danificadas"},
    };
    static const QRegularExpression count(QStringLiteral("Number of (.+?)\\s*:\\s*(\\d+)"));
    QStringList found;
    for (auto it = count.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString words = m.captured(1);
        for (const auto& k : kinds)
            if (has(words, k.engine)) words = QString::fromUtf8(k.words);
        found << QStringLiteral("%1: %2").arg(words, m.captured(2));
    }
    return found;
}

// A line of the table-by-table validation worth telling: the tables with
// errors and the errors themselves.
void describeOnlineLine(const QString& raw, QStringList* findings) {
    // The leading time stamp is removed first. "Relation 5 (CLIENTES) : 3 ERRORS found" gives
    // "tabela CLIENTES: 3 erro(s)". Other lines count only when they start with Error: or
    // Warning:. "Error: Data page 120 is corrupt" gives "página de dados 120 (Firebird: Data page
    // 120 is corrupt)", and a line with no page number gives "problema (...)".
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d+\\s+"));
    static const QRegularExpression table(QStringLiteral("^Relation \\d+ \\((.+)\\) : (\\d+) ERRORS found"));
    static const QRegularExpression page(QStringLiteral("^Error: (\\w+) page (\\d+)"));
    const QString line = QString(raw).remove(stamp).trimmed();
    QRegularExpressionMatch m = table.match(line);
    if (m.hasMatch()) {
        *findings << QStringLiteral("tabela %1: %2 erro(s)").arg(m.captured(1), m.captured(2));
        return;
    }
    if (!line.startsWith(QLatin1String("Error:")) && !line.startsWith(QLatin1String("Warning:"))) return;
    m = page.match(line);
    QString where;
    if (m.hasMatch()) {
        const QString kind = m.captured(1).toLower();
        where = (kind == QLatin1String("data")      ? QStringLiteral("página de dados %1")
                 : kind == QLatin1String("index")   ? QStringLiteral("página de índice %1")
                 : kind == QLatin1String("pointer") ? QStringLiteral("página de ponteiros %1")
                 : kind == QLatin1String("blob")    ? QStringLiteral("página de texto ou anexo %1")
                                                    : QStringLiteral("página %1"))
                    .arg(m.captured(2));
    }
    *findings << (where.isEmpty() ? QStringLiteral("problema") : where) + QStringLiteral(" (Firebird: ") +
                     line.section(QLatin1Char(':'), 1).trimmed() + QLatin1Char(')');
}

// Closing line of every damage report.
const char* const kAdvice =
    "Guarde uma cópia do arquivo e restaure a última cópia de segurança, ou chame o suporte.\n";

// A database in use cannot have the full validation: the engine's validation
// of a database in use, table by table, gives the verdict then.
int checkInUse(const Services& svc, const DatabaseName& db, const QString& user, QTextStream& out,
               QTextStream& err) {
    // Returns 0 when the per-table validation reports nothing, and 1 when it reports anything or
    // the engine cannot read the database at all. Any other failure returns 3, because nothing was
    // verified.
    out << "O banco de dados está em uso: feita a validação tabela por tabela, que o Firebird faz com o "
           "banco em uso (para a validação completa, feche o programa nas estações).\n";
    QStringList findings;
    try {
        svc.validateOnline(db.path, [&findings](const QString& l) { describeOnlineLine(l, &findings); });
    } catch (const Error& e) {
        const Failure f = classify(e);
        if (f != Failure::Damaged) {
            err << "Não foi possível verificar o banco de dados " << native(db.full()) << ": "
                << explain(e, user);
            return 3;
        }
        findings << QStringLiteral("o Firebird não conseguiu ler o banco (%1)").arg(e.message().simplified());
    }
    if (findings.isEmpty()) {
        out << "Estrutura íntegra: a validação tabela por tabela do Firebird não encontrou problemas em "
            << native(db.full()) << ".\n";
        return 0;
    }
    err << "O banco de dados " << native(db.full()) << " está danificado. A validação encontrou:\n";
    for (const QString& line : findings) err << "  " << line << "\n";
    err << kAdvice;
    return 1;
}

// The content half of the check: every row and every text read once.
int checkContent(const DatabaseName& db, const Account& a, QTextStream& out, QTextStream& err) {
    // A Damaged failure while reading counts as one unreadable case. Any other failure means the
    // content was not verified (3).
    out << "Lendo todos os registros e textos...\n";
    out.flush();
    ContentReport report;
    try {
        platform::db::Connection c;
        openAs(c, db.full(), a);
        report = readEverything(c);
        c.close();
    } catch (const Error& e) {
        if (classify(e) != Failure::Damaged) {
            err << "Não foi possível ler o conteúdo do banco de dados " << native(db.full()) << ": "
                << explain(e, a.user);
            return 3;
        }
        report.findings
            << QStringLiteral("o Firebird não conseguiu ler o banco (%1)").arg(e.message().simplified());
        report.unreadable = 1;
    }
    if (report.unreadable > 0) {
        err << "O banco de dados " << native(db.full())
            << " está danificado: a estrutura está íntegra, mas há conteúdo que não pode ser lido ("
            << report.unreadable << (report.unreadable == 1 ? " caso" : " casos") << "):\n";
        for (const QString& line : report.findings) err << "  " << line << "\n";
        // There may be fewer findings than unreadable cases; the rest are given as a number. For
        // example, 12 cases with 10 findings add "... e mais 2".
        if (report.unreadable > report.findings.size())
            err << "  ... e mais " << report.unreadable - report.findings.size() << "\n";
        err << kAdvice;
        return 1;
    }
    out << "Conteúdo legível: " << report.rows << " registros de " << report.tables
        << " tabelas lidos por inteiro, com os seus " << report.texts
        << " textos e anexos; nenhum ilegível.\n"
           "(Um texto alterado que ainda se lê como texto não se distingue do original: para isso, "
           "compare com uma cópia de segurança.)\n";
    return 0;
}

bool moveInPlace(const QString& from, const QString& to, QTextStream& err) {
    // rename replaces the existing database file in one step. On failure the restored file is
    // deleted and the target stays as it was.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    err << "Não foi possível pôr o banco restaurado no lugar de " << native(to) << ": "
        << qt_error_string(errno) << ". Nada foi alterado.\n";
    QFile::remove(from);
    return false;
}

}  // namespace

// Whether the target exists decides the route: it is checked as a file where reachable, or else by
// trying to connect. An existing target needs --replace and no other connections, and the restore
// always goes first to a new database beside it.
int restoreCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    const Account a = takeAccount(args, in);
    const bool replace = takeFlag(args, QStringLiteral("--replace"));
    if (args.size() != 2) {
        err << "uso: veltra-admin restore ARQUIVO BANCO [--replace] [--user USUARIO] [--password-stdin]\n";
        return 2;
    }
    DatabaseName db;
    if (!resolve(args.at(1), &db, err)) return 2;
    QString file = args.at(0);
    if (db.host.isEmpty())
        file = QFileInfo(file).absoluteFilePath();
    else if (!absoluteOnServer(file)) {
        err << "Informe o caminho completo do arquivo de cópia no servidor: " << file << "\n";
        return 2;
    }
    if (reachable(db, file) && !QFileInfo(file).isFile()) {
        err << "Arquivo de cópia não encontrado: " << native(file) << "\n";
        return 1;
    }
    // local: this process reaches the target file, so it can look for it, restore beside it and
    // rename it into place.
    const bool local = reachable(db, db.path);
    // An embedded target whose folder does not exist is refused before any call to the engine.
    if (db.host.isEmpty() && !local) {
        err << "Pasta de destino não encontrada: " << native(QFileInfo(db.path).absolutePath()) << "\n";
        return 1;
    }
    bool exists = false;
    if (local) {
        exists = QFileInfo::exists(db.path);
    } else {
        // A connection that opens proves a database is there. Any failure other than Missing stops
        // the command, as the target's state is unknown.
        try {
            platform::db::Connection c;
            openAs(c, db.full(), a);
            c.close();
            exists = true;
        } catch (const Error& e) {
            if (classify(e) != Failure::Missing) {
                err << "Não foi possível consultar o destino " << db.full() << ": " << explain(e, a.user);
                return 1;
            }
        }
    }
    if (exists && !replace) {
        err << "Já existe um banco de dados em " << native(db.full())
            << "; nada foi alterado. Use --replace para substituí-lo pelo conteúdo da cópia.\n";
        return 1;
    }
    if (exists) {
        try {
            // Replacing a database with open connections is refused, so no station loses its work
            // in the middle.
            const int n = otherAttachments(db, a);
            if (n > 0) {
                err << "O banco de dados " << native(db.full()) << " está em uso (" << n
                    << " conexões); feche o programa nas estações e tente de novo. Nada foi alterado.\n";
                return 1;
            }
        } catch (const Error& e) {
            // A target that cannot be opened for the count is not replaced. The user is told to
            // choose another destination or remove the file.
            err << "Não foi possível abrir o banco existente " << native(db.full()) << ": "
                << explain(e, a.user)
                << "Use outro destino, ou remova o arquivo danificado antes de restaurar.\n";
            return 1;
        }
    }
    out << "Restaurando " << native(file) << " em " << native(db.full()) << "\n";
    out.flush();
    const Services svc(db.host, a.user, a.password);
    QString step;
    bool overwriting = false;
    try {
        if (local || exists) {
            // The restore goes to a new database beside the target; the target
            // is touched only when the restore succeeded.
            step = beside(db.path, QStringLiteral("restaurando"));
            svc.restore(file, step, false, progress(out));
            if (local) {
                if (!moveInPlace(step, db.path, err)) return 1;
            } else {
                // A server whose files this computer cannot reach: the copy has
                // just been restored whole, the target is now replaced by the
                // engine from the same copy.
                dropQuietly(db, step, a);
                step.clear();
                overwriting = true;
                out << "Cópia restaurada com sucesso em um banco temporário; substituindo o banco "
                       "existente...\n";
                // true lets the engine replace the existing database. From here a failure may
                // leave no database, and the error message says so.
                svc.restore(file, db.path, true, nullptr);
            }
        } else {
            // Nothing is there: the engine creates the database and removes
            // it when the restore fails.
            svc.restore(file, db.path, false, progress(out));
        }
    } catch (const Error& e) {
        // A temporary database left by a failed restore is dropped. The target itself is not
        // touched in that case.
        if (!step.isEmpty()) dropQuietly(db, step, a);
        err << "A restauração falhou";
        if (exists && !overwriting) err << "; o banco existente não foi alterado";
        if (overwriting)
            err << "; o Firebird pode ter removido o banco existente: restaure a cópia de novo, ou "
                   "use a cópia de segurança anterior";
        err << ": " << explain(e, a.user);
        return 1;
    }
    out << "Restauração concluída: " << native(db.full()) << "\n";
    return 0;
}

// Checks the structure first and the content second. The content is read only when the structure
// is sound, or when the in-use validation found nothing. Exit codes: 0 sound, 1 damaged, 2 usage,
// 3 not verified; a missing embedded file is 3.
int checkCommand(QStringList args, QTextStream& in, QTextStream& out, QTextStream& err) {
    const Account a = takeAccount(args, in);
    if (args.size() != 1) {
        err << "uso: veltra-admin check BANCO [--user USUARIO] [--password-stdin]\n";
        return 2;
    }
    DatabaseName db;
    if (!resolve(args.at(0), &db, err)) return 2;
    if (!checkSourceExists(db, err)) return 3;
    const Services svc(db.host, a.user, a.password);
    QStringList said;
    try {
        // The structure: the engine's full validation, which reports its
        // findings as a failure.
        svc.validate(db.path, [&said](const QString& l) { said << l; });
    } catch (const Error& e) {
        // The full validation needs the database to itself. When it is in use, the per-table
        // validation decides the structure and the content check follows.
        const Failure f = classify(e);
        const bool found = has(e.message(), "validation errors");
        if (f == Failure::InUse) {
            const int structure = checkInUse(svc, db, a.user, out, err);
            return structure != 0 ? structure : checkContent(db, a, out, err);
        }
        if (!found && f != Failure::Damaged) {
            err << "Não foi possível verificar o banco de dados " << native(db.full()) << ": "
                << explain(e, a.user);
            return 3;
        }
        err << "O banco de dados " << native(db.full()) << " está danificado.\n";
        // Without validation findings, the engine could not read the database at all. An
        // enciphered-page mark is explained as a damaged page header.
        if (!found && pageTakenForCiphered(e)) {
            err << "O cabeçalho de uma página foi alterado: o Firebird a toma por uma página cifrada, e "
                   "este banco não é cifrado.\n  (mensagem do Firebird: "
                << e.message().simplified() << ")\n";
        } else if (!found) {
            err << "O Firebird não conseguiu lê-lo para a validação.\n  (mensagem do Firebird: "
                << e.message().simplified() << ")\n";
        } else {
            // The counts say how much is damaged. The per-table validation adds which tables and
            // pages, and its own failure is ignored because the verdict is already known.
            QStringList findings = validationCounts(e.message());
            // Where: the validation table by table.
            try {
                svc.validateOnline(db.path,
                                   [&findings](const QString& l) { describeOnlineLine(l, &findings); });
            } catch (const Error&) {
            }
            err << "A validação encontrou:\n";
            for (const QString& line : findings) err << "  " << line << "\n";
        }
        err << kAdvice;
        return 1;
    }
    out << "Estrutura íntegra: a validação completa do Firebird não encontrou problemas em "
        << native(db.full()) << ".\n";
    return checkContent(db, a, out, err);
}

}  // namespace admin
