// Backup, restore and validation of the administration program, on the
// embedded engine and on the server.

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest>

#include "admin/AdminCommands.h"
#include "platform/db/FbDatabase.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"
#include "support/TestSupport.h"

namespace {

using Rows = QList<QStringList>;

// A formatted text as the entry screen keeps it, different for every item.
QString rtf(int id, const QString& words) {
    // The id and the words are filled in with arg, so every item's text differs. The code page,
    // font and colour tables, bold, colour switches, centred italic paragraph and CRLF line ends
    // are all bytes that backup and restore must keep unchanged. The check test later looks up
    // "Item 12: " in the raw file.
    return QStringLiteral(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
               "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Item %1: "
               "\\b reuni\\'e3o\\b0  da diretoria \\cf1 presta\\'e7\\'e3o de contas\\cf0  %2\\par\r\n"
               "\\pard\\qc\\i a\\'e7\\'f5es\\i0\\par\r\n}\r\n")
        .arg(id)
        .arg(words);
}

}  // namespace

// Every slot runs admin commands against the target, either a server or the embedded engine. The
// source database is filled once in initTestCase. Each database, file and user a slot makes is
// recorded here so that cleanupTestCase can remove it.
class TestBackup : public QObject {
    Q_OBJECT

    struct Run {
        int rc;
        QString out, err;
    };

    // Holds the server flag, host, server folder and the account used for every connection and
    // command.
    testing::DbTarget target;
    // Created in initTestCase and reset in cleanupTestCase before the recorded files are removed.
    std::unique_ptr<testing::TestDatabase> source;
    // Where databases and copies go when no server is configured.
    QTemporaryDir localDir;
    // At cleanup, madeUsers are dropped through the source database, madeDatabases are dropped
    // through a connection, and madeFiles are deleted. Errors are ignored in each of these steps.
    QStringList madeDatabases, madeFiles, madeUsers;

    // Runs a command with the account of the tests' databases.
    Run run(QStringList args, const QString& password = QString()) {
        // Every command gets the tests' account, and its password is read from the input stream
        // instead of the command line.
        args << QStringLiteral("--user") << target.user << QStringLiteral("--password-stdin");
        // The default null string selects target.password. Any string that is given is sent as it
        // stands, which is how the wrong-password row sends senha-errada. The newline ends the
        // line the command reads.
        QString in = (password.isNull() ? target.password : password) + QLatin1Char('\n'), out, err;
        QTextStream sin(&in), sout(&out), serr(&err);
        const int rc = admin::run(args, sin, sout, serr);
        sout.flush();
        serr.flush();
        return {rc, out, err};
    }

    // A new path in the folder the engine writes to (the server's, or a local one).
    QString place(const QString& name) {
        // Eight hex digits of a fresh UUID and a dash go before the name, for example
        // "3f2a9c1b-copia.fbk". Data rows and repeated runs that use the same name therefore never
        // meet.
        const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('-') + name;
        // On a server, the path must lie in the folder the server process writes to.
        const QString path = QDir(target.server ? target.folder : localDir.path()).filePath(unique);
        // The .fbk beside the path is recorded too, because closedCopy and the check tests write
        // their backup as path + ".fbk".
        madeFiles << path << path + QStringLiteral(".fbk");
        return path;
    }
    // The database name of a path: host:path on the server.
    QString dbName(const QString& path) const {
        // For example, host db1 and path /srv/a.fdb give db1:/srv/a.fdb. The embedded engine takes
        // the plain path.
        return target.server ? target.host + QLatin1Char(':') + path : path;
    }
    QString newDatabase(const QString& name) {
        const QString path = place(name);
        // Only reserves the name and records it for dropping at cleanup; no file is created here.
        madeDatabases << path;
        return path;
    }

    // Each call opens its own connection and commits. A failure surfaces as platform::db::Error,
    // which closedCopy catches.
    void exec(const QString& db, const QString& sql, const QVariantList& params = {}) {
        platform::db::Connection c;
        c.setDatabaseName(db);
        c.setUser(target.user);
        c.setPassword(target.password);
        c.open();
        platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("t"));
        platform::db::Query q(t);
        q.setSql(sql);
        q.setParams(params);
        q.exec();
        // The commit makes the change visible to the separate connections that later commands
        // open.
        t.commit();
    }

    // The work-plan items with their formatted texts, in order.
    Rows items(const QString& db) {
        platform::db::Connection c;
        c.setDatabaseName(db);
        c.setUser(target.user);
        c.setPassword(target.password);
        c.open();
        // A snapshot transaction reads all rows as of one moment.
        platform::db::Transaction t(c, platform::db::Isolation::Snapshot, QStringLiteral("t"));
        platform::db::Query q(t);
        q.setSql(
            QStringLiteral("SELECT ID, TITULO, DESCRICAO, PROVIDENCIA2, OBSERVACAO, DATA_INICIO, "
                           "DELETADO FROM PLANO_TRABALHO ORDER BY ID"));
        Rows rows;
        for (q.open(); !q.atEnd(); q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i)
                r << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << r;
        }
        q.close();
        t.commit();
        return rows;
    }

    // A copy of the file with bytes changed in the middle of it.
    static void damage(const QString& path, qint64 at, const QByteArray& bytes) {
        // The bytes are written in place over the existing ones, so the file keeps its size.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(at));
        // Fails unless every byte was written.
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Owner, group and access bits of a file.
    struct Access {
        // The defaults of zero apply only to a value built without stat.
        uid_t owner = 0;
        gid_t group = 0;
        unsigned mode = 0;
    };
    static Access accessOf(const QString& path) {
        struct stat st {};
        // When stat fails, owner and group get every bit set and the mode is 0, so the failure
        // does not look like a file owned by root.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {uid_t(-1), gid_t(-1), 0};
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file
        // type. For example, a regular file with mode 0100600 gives 0600, which octal shows as
        // "600".
        return {st.st_uid, st.st_gid, unsigned(st.st_mode & 07777)};
    }
    // Base 8 with no leading zero, so 0640 becomes "640".
    static QString octal(unsigned mode) { return QString::number(mode, 8); }

    // A closed database of its own, restored from a backup of the source,
    // with further items written into it.
    QString closedCopy(const QString& name, const QList<QVariantList>& extraItems = {}) {
        const QString path = newDatabase(name);
        // A backup of the source followed by a restore into the new path. An empty return value on
        // any failure lets callers test with isEmpty.
        if (run({QStringLiteral("backup"), source->name(), path + QStringLiteral(".fbk")}).rc != 0) return {};
        if (run({QStringLiteral("restore"), path + QStringLiteral(".fbk"), dbName(path)}).rc != 0) return {};
        for (const QVariantList& item : extraItems) {
            // Each item supplies ID, TITULO and OBSERVACAO, in the order of the placeholders.
            // ID_EMPRESA is fixed at 1.
            try {
                exec(dbName(path),
                     QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO, OBSERVACAO) VALUES "
                                    "(?, 1, ?, ?)"),
                     item);
            } catch (const platform::db::Error& e) {
                qWarning() << "the items of the copy:" << e.message();
                return {};
            }
        }
        return path;
    }

    // Where the bytes first occur in a file; -1 when they do not.
    static qint64 offsetOf(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        // The whole file is read into memory. indexOf gives the first occurrence or -1, and -1 is
        // also returned when the file cannot be opened.
        return f.readAll().indexOf(bytes);
    }

    // The offset of a data page of the table in a closed database file.
    static qint64 dataPageOf(const QString& path, int relationId) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        // The scan assumes 8192-byte pages, so it only looks at offsets that are multiples of
        // 8192.
        const qint64 pageSize = 8192;
        qint64 found = -1;
        for (qint64 at = 0; at + pageSize <= f.size(); at += pageSize) {
            f.seek(at);
            const QByteArray head = f.read(24);
            // Bytes 20–21 and 22–23 are read as little-endian 16-bit numbers. For example, bytes
            // 0x34 0x01 give 0x134, which is 308.
            const int relation = quint8(head[20]) | (quint8(head[21]) << 8);
            const int count = quint8(head[22]) | (quint8(head[23]) << 8);
            // A page matches when its first byte is 5, its relation number equals relationId, and
            // the count is above 2. Every page is scanned, so the last match is returned.
            if (head[0] == 5 && relation == relationId && count > 2) found = at;
        }
        return found;
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        target = testing::dbTarget();
        source = std::make_unique<testing::TestDatabase>(QStringLiteral("bk"));
        const QString db = source->name();
        // Items 1 to 40. PROVIDENCIA2 grows by 40 characters per id, so item 40 has 1600.
        // DATA_INICIO is month 1 + id % 12 and day 1 + id % 28; for example, id 12 gives 13
        // January.
        for (int id = 1; id <= 40; ++id)
            exec(
                db,
                QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO, DESCRICAO, PROVIDENCIA2, "
                               "OBSERVACAO, DATA_INICIO, USUARIO) VALUES (?, 1, ?, ?, ?, ?, ?, 'ADMIN')"),
                {id, QStringLiteral("Ação nº %1 — “assembleia”").arg(id),
                 QStringLiteral("Descrição %1").arg(id), rtf(id, QString(id * 40, QLatin1Char('x'))),
                 rtf(id, QStringLiteral("observação € ½")), QDate(2024, 1 + id % 12, 1 + id % 28)});
        // A change after the items were written: the copy keeps the last state.
        exec(db, QStringLiteral("UPDATE PLANO_TRABALHO SET OBSERVACAO = ?, DELETADO = 'S' WHERE ID = 7"),
             {rtf(7, QStringLiteral("alterado depois"))});
        // Item 7 was changed and marked deleted, and item 8 is removed. 39 rows remain, and item 7
        // is the seventh row when ordered by ID.
        exec(db, QStringLiteral("DELETE FROM PLANO_TRABALHO WHERE ID = 8"));
    }

    void cleanupTestCase() {
        // Users are dropped through the source database before source is reset.
        for (const QString& user : madeUsers) {
            try {
                exec(source->name(), QStringLiteral("DROP USER %1").arg(user));
            } catch (const platform::db::Error&) {
            }
        }
        for (const QString& path : madeDatabases) {
            try {
                platform::db::Connection c;
                c.setDatabaseName(dbName(path));
                c.setUser(target.user);
                c.setPassword(target.password);
                c.open();
                c.dropDatabase();
            } catch (const platform::db::Error&) {
            }
        }
        source.reset();
        // Files are removed last, after every recorded database has been dropped.
        for (const QString& path : madeFiles) QFile::remove(path);
    }

    // The items come back byte for byte; an existing database is refused
    // without --replace and stays as it was; --replace puts the copy in place.
    void backupVerifyAndRestore() {
        const Rows before = items(source->name());
        // 40 items minus the deleted item 8.
        QCOMPARE(before.size(), 39);
        const QString file = place(QStringLiteral("copia.fbk"));
        Run b = run({QStringLiteral("backup"), source->name(), file, QStringLiteral("--verify")});
        QVERIFY2(b.rc == 0, qPrintable(b.err));
        // Pins the progress lines, including the row count of the table.
        QVERIFY2(b.out.contains(QStringLiteral("Copiando a tabela PLANO_TRABALHO\n  39 registros\n")),
                 qPrintable(b.out));
        QVERIFY2(b.out.contains(QStringLiteral("Verificação concluída")), qPrintable(b.out));
        QVERIFY(QFileInfo(file).size() > 0);

        const QString path = newDatabase(QStringLiteral("restaurado.fdb"));
        Run r = run({QStringLiteral("restore"), file, dbName(path)});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("Restaurando a tabela PLANO_TRABALHO")));
        QCOMPARE(items(dbName(path)), before);
        // Row index 6 is ID 7, and column 4 is OBSERVACAO, which holds the text of the later
        // update.
        QCOMPARE(items(dbName(path)).at(6).at(4), rtf(7, QStringLiteral("alterado depois")));

        // Marking row 1 lets the test show that the refused restore, and later the failed one,
        // leave this database as it was.
        exec(dbName(path), QStringLiteral("UPDATE PLANO_TRABALHO SET TITULO = 'MARCA' WHERE ID = 1"));
        Run refused = run({QStringLiteral("restore"), file, dbName(path)});
        QCOMPARE(refused.rc, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Já existe um banco de dados")),
                 qPrintable(refused.err));
        QVERIFY(refused.err.contains(QStringLiteral("--replace")));
        QCOMPARE(items(dbName(path)).at(0).at(1), QStringLiteral("MARCA"));

        // A restore that fails leaves the existing database as it was.
        const QString notBackup = place(QStringLiteral("texto.fbk"));
        {
            QFile f(notBackup);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 20000 z bytes: a file named like a backup that is not one. Restoring it with
            // --replace must fail before the existing database is touched.
            f.write(QByteArray(20000, 'z'));
        }
        Run failed = run({QStringLiteral("restore"), notBackup, dbName(path), QStringLiteral("--replace")});
        QCOMPARE(failed.rc, 1);
        QVERIFY2(failed.err.contains(QStringLiteral("não é uma cópia de segurança")), qPrintable(failed.err));
        QVERIFY(failed.err.contains(QStringLiteral("o banco existente não foi alterado")));
        QCOMPARE(items(dbName(path)).at(0).at(1), QStringLiteral("MARCA"));

        Run replaced = run({QStringLiteral("restore"), file, dbName(path), QStringLiteral("--replace")});
        QVERIFY2(replaced.rc == 0, qPrintable(replaced.err));
        QCOMPARE(items(dbName(path)), before);
        // Nothing is left beside the database.
        const QStringList left =
            QDir(QFileInfo(path).absolutePath())
                .entryList({QStringLiteral(".*restaurando*"), QStringLiteral(".*verificacao*"),
                            QStringLiteral(".*copiando*")},
                           QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    // A backup with a few bytes changed is caught, wherever the bytes fall.
    void verifyCatchesADamagedBackup_data() {
        // where is a fraction of the backup's size, and bytes is what gets written at that point.
        QTest::addColumn<double>("where");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("meio") << 0.5 << QByteArray("\x13\x37\xee\x00\x42\x99", 6);
        QTest::newRow("um terço") << 0.33 << QByteArray("XYZ");
        QTest::newRow("dois terços") << 0.66 << QByteArray(1, '\xff');
    }
    void verifyCatchesADamagedBackup() {
        QFETCH(double, where);
        QFETCH(QByteArray, bytes);
        const QString file = place(QStringLiteral("danificada.fbk"));
        QCOMPARE(run({QStringLiteral("backup"), source->name(), file}).rc, 0);
        Run good = run({QStringLiteral("verify-backup"), file, source->name()});
        QVERIFY2(good.rc == 0, qPrintable(good.err));
        // For example, a 90000-byte backup and where = 0.33 put the bytes at offset 29700.
        damage(file, qint64(double(QFileInfo(file).size()) * where), bytes);
        Run bad = run({QStringLiteral("verify-backup"), file, source->name()});
        QCOMPARE(bad.rc, 1);
        // Either message is accepted, because the damage may show as an unreadable backup or as a
        // mismatch with the source.
        QVERIFY2(bad.err.contains(QStringLiteral("está danificada")) ||
                     bad.err.contains(QStringLiteral("NÃO confere")),
                 qPrintable(bad.err));
        // The message names the backup file.
        QVERIFY(bad.err.contains(QFileInfo(file).fileName()));
    }

    // Every failure says what went wrong and ends with a non-zero code.
    void failuresAreExplained_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        // Each row names a case that failuresAreExplained turns into one command, together with
        // the text its error must contain.
        QTest::newRow("cópia ausente") << "restore-missing"
                                       << "não encontrado";
        QTest::newRow("banco ausente") << "backup-missing"
                                       << "não encontrado";
        QTest::newRow("não é cópia") << "restore-text"
                                     << "não é uma cópia de segurança";
        QTest::newRow("check de arquivo que não é banco") << "check-text"
                                                          << "danificado";
        // The wrong-password row is added only when the target is a server.
        if (target.server)
            QTest::newRow("senha errada") << "wrong-password"
                                          << "Usuário ou senha";
    }
    void failuresAreExplained() {
        QFETCH(QString, command);
        QFETCH(QString, message);
        // 40000 q bytes, made readable and writable for everyone, so the access bits do not stop
        // any account from opening it; only its content is wrong.
        const QString text = place(QStringLiteral("texto.bin"));
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(40000, 'q'));
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        }
        Run r{0, {}, {}};
        // Missing inputs come from place, so nothing exists at those paths. Restore targets come
        // from newDatabase, so anything created there is dropped at cleanup.
        if (command == QLatin1String("restore-missing"))
            r = run({QStringLiteral("restore"), place(QStringLiteral("nada.fbk")),
                     dbName(newDatabase(QStringLiteral("x.fdb")))});
        else if (command == QLatin1String("backup-missing"))
            r = run({QStringLiteral("backup"), dbName(place(QStringLiteral("nada.fdb"))),
                     place(QStringLiteral("x.fbk"))});
        else if (command == QLatin1String("restore-text"))
            r = run({QStringLiteral("restore"), text, dbName(newDatabase(QStringLiteral("x.fdb")))});
        else if (command == QLatin1String("check-text"))
            r = run({QStringLiteral("check"), dbName(text)});
        else
            r = run({QStringLiteral("backup"), source->name(), place(QStringLiteral("x.fbk"))},
                    QStringLiteral("senha-errada"));
        // Only a non-zero code is required, not one particular value.
        QVERIFY(r.rc != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // check: a healthy database says so; a copy with a damaged data page is
    // reported as damaged, without a crash.
    void checkHealthyAndDamaged() {
        // A healthy database reports both the structure check and the content read.
        Run healthy = run({QStringLiteral("check"), source->name()});
        QVERIFY2(healthy.rc == 0, qPrintable(healthy.err));
        QVERIFY2(healthy.out.contains(QStringLiteral("Estrutura íntegra")), qPrintable(healthy.out));
        QVERIFY2(healthy.out.contains(QStringLiteral("Conteúdo legível: ")), qPrintable(healthy.out));
        {
            // In use: the validation the engine does beside other attachments.
            platform::db::Connection user;
            // A connection held open while check runs; the output must say the database is in use,
            // and the check must still pass.
            user.setDatabaseName(source->name());
            user.setUser(target.user);
            user.setPassword(target.password);
            user.open();
            Run inUse = run({QStringLiteral("check"), source->name()});
            QVERIFY2(inUse.rc == 0, qPrintable(inUse.err));
            QVERIFY(inUse.out.contains(QStringLiteral("em uso")));
            QVERIFY2(inUse.out.contains(QStringLiteral("Estrutura íntegra")), qPrintable(inUse.out));
            QVERIFY2(inUse.out.contains(QStringLiteral("Conteúdo legível: ")), qPrintable(inUse.out));
        }

        // A closed database file copied, then one of its data pages damaged.
        const QString path = newDatabase(QStringLiteral("danificado.fdb"));
        // The backup and restore give a private copy, so damaging its file leaves the source
        // untouched.
        QCOMPARE(run({QStringLiteral("backup"), source->name(), path + QStringLiteral(".fbk")}).rc, 0);
        QCOMPARE(run({QStringLiteral("restore"), path + QStringLiteral(".fbk"), dbName(path)}).rc, 0);
        // The relation number is looked up by name because the engine assigns it.
        const int relation = [&] {
            platform::db::Connection c;
            c.setDatabaseName(dbName(path));
            c.setUser(target.user);
            c.setPassword(target.password);
            c.open();
            platform::db::Transaction t(c, platform::db::Isolation::Snapshot, QStringLiteral("t"));
            platform::db::Query q(t);
            q.setSql(QStringLiteral(
                "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PLANO_TRABALHO'"));
            q.open();
            const int id = q.value(0).toInt();
            q.close();
            t.commit();
            return id;
        }();
        const qint64 page = dataPageOf(path, relation);
        // Requiring above 0 also rejects the -1 returned when no page matched.
        QVERIFY(page > 0);
        // The table of the page's records points outside the page.
        damage(path, page + 24, QByteArray(16, '\x7f'));
        Run damaged = run({QStringLiteral("check"), dbName(path)});
        QCOMPARE(damaged.rc, 1);
        QVERIFY2(damaged.err.contains(QStringLiteral("danos")) ||
                     damaged.err.contains(QStringLiteral("danificado")),
                 qPrintable(damaged.err));
        QVERIFY(!damaged.out.contains(QStringLiteral("íntegro")));
        // The error names the table and the kind of page that is damaged.
        QVERIFY2(damaged.err.contains(QStringLiteral("tabela PLANO_TRABALHO: ")), qPrintable(damaged.err));
        QVERIFY(damaged.err.contains(QStringLiteral("página de dados")));
        // The damaged file stays as it was: the check changes nothing.
        QCOMPARE(run({QStringLiteral("check"), dbName(path)}).rc, 1);
    }

    // check reads the content too: a text whose bytes were altered passes
    // the engine's validation (the structure is whole), and is found by the
    // full read, with its table, row and column; a page header altered into
    // the engine's mark of an enciphered page is damage, said as such.
    void checkReadsEveryText_data() {
        // The marker is found in the raw file, and the bytes are written at the marker's offset
        // plus at.
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("at");  // from the marker
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("found");
        // At 3, four bytes land inside MARCADOR-CURTO itself.
        QTest::newRow("texto curto com bytes trocados")
            << QByteArray("MARCADOR-CURTO") << 3 << QByteArray("\xff\xfe\x00\x01", 4)
            << QStringLiteral(
                   "tabela PLANO_TRABALHO, registro ID = 900: coluna OBSERVACAO com bytes de controle");
        // MARCADOR-LONGO and its space take 15 characters, so 3000 lands inside the run of L
        // characters, which becomes 16 zero bytes.
        QTest::newRow("texto longo com um trecho zerado")
            << QByteArray("MARCADOR-LONGO") << 3000 << QByteArray(16, '\0')
            << QStringLiteral(
                   "tabela PLANO_TRABALHO, registro ID = 901: coluna OBSERVACAO com bytes de controle");
        // In "Tahoma;}}", index 7 is the first of the two closing braces. Writing xx there leaves
        // the font table's braces unclosed.
        QTest::newRow("formatação que não se fecha")
            << QByteArray("Tahoma;}}MARCADOR-FORMATO") << 7 << QByteArray("xx")
            << QStringLiteral(
                   "tabela PLANO_TRABALHO, registro ID = 902: coluna OBSERVACAO com texto formatado "
                   "incompleto");
        // MARCADOR-TITULO and its space take 16 bytes and the a is at 16, so 18 is the second byte
        // of the two-byte sequence that follows. Replacing it leaves bytes that do not form text.
        QTest::newRow("título com um byte trocado")
            << QByteArray("MARCADOR-TITULO a\xc3\xa7") << 18 << QByteArray("\xe7")
            << QStringLiteral(
                   "tabela PLANO_TRABALHO, registro ID = 903: coluna TITULO com bytes que não formam "
                   "texto");
    }
    void checkReadsEveryText() {
        QFETCH(QByteArray, marker);
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, found);
        // Items 900 to 904 are written after the restore, one for each data row plus item 904,
        // which must stay readable.
        const QString path = closedCopy(
            QStringLiteral("conteudo.fdb"),
            {{900, QStringLiteral("Curto"), QStringLiteral("{\\rtf1\\ansi MARCADOR-CURTO do item\\par}")},
             {901, QStringLiteral("Longo"),
              QStringLiteral("{\\rtf1\\ansi MARCADOR-LONGO ") + QString(20000, QLatin1Char('L')) +
                  QStringLiteral("\\par}")},
             {902, QStringLiteral("Formato"),
              QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Tahoma;}}MARCADOR-FORMATO\\par}")},
             {903, QStringLiteral("MARCADOR-TITULO ação"), QStringLiteral("simples")},
             // A formatted text as the older editor stored it, with a NUL at its end: readable.
             {904, QStringLiteral("Antigo"),
              QStringLiteral("{\\rtf1\\ansi reuni\\'e3o antiga\\par}\r\n") + QChar(0)}});
        QVERIFY(!path.isEmpty());
        Run before = run({QStringLiteral("check"), dbName(path)});
        QVERIFY2(before.rc == 0, qPrintable(before.err));
        QVERIFY2(before.out.contains(QStringLiteral("Estrutura íntegra")), qPrintable(before.out));
        QVERIFY2(before.out.contains(QStringLiteral("Conteúdo legível: ")), qPrintable(before.out));
        QVERIFY(!before.out.contains(QStringLiteral("Banco de dados íntegro")));

        // An offset above 0 shows that the marker's bytes lie as they are in the database file.
        const qint64 offset = offsetOf(path, marker);
        QVERIFY2(offset > 0, marker.constData());
        damage(path, offset + at, bytes);
        Run after = run({QStringLiteral("check"), dbName(path)});
        QCOMPARE(after.rc, 1);
        // The structure still passes after the damage; only the full read of the content finds it.
        QVERIFY2(after.out.contains(QStringLiteral("Estrutura íntegra")), qPrintable(after.out));
        QVERIFY2(after.err.contains(
                     QStringLiteral("a estrutura está íntegra, mas há conteúdo que não pode ser lido")),
                 qPrintable(after.err));
        QVERIFY2(after.err.contains(found), qPrintable(after.err));
        QVERIFY(!after.out.contains(QStringLiteral("Conteúdo legível")));
        // Only the altered value is named.
        QCOMPARE(after.err.count(QStringLiteral("tabela PLANO_TRABALHO, registro")), 1);
    }

    void checkTellsADamagedPageHeader() {
        const QString path = closedCopy(QStringLiteral("cabecalho.fdb"));
        QVERIFY(!path.isEmpty());
        // The page that holds an item's formatted text.
        const qint64 text = offsetOf(path, QByteArrayLiteral("Item 12: "));
        QVERIFY(text > 0);
        // Rounds down to the start of the 8192-byte page. For example, 90000 − 90000 % 8192 =
        // 90000 − 8080 = 81920.
        const qint64 page = text - text % 8192;
        // The page's flags: the mark the engine sets on an enciphered page.
        damage(path, page + 1, QByteArray(1, '\x80'));
        Run r = run({QStringLiteral("check"), dbName(path)});
        QCOMPARE(r.rc, 1);
        QVERIFY2(r.err.contains(QStringLiteral("está danificado")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("O cabeçalho de uma página foi alterado")), qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("íntegr")));
    }

    // A backup holds the whole database: only its owner reads it (on a
    // server of this computer, the server's account, which restores from
    // it), and the group given with --group; whatever the umask.
    void backupIsReadableByItsOwnerOnly() {
        // A permissive umask of 022, so the 600 and 640 modes checked below must come from the
        // command and not from the umask; the old umask is set back at the end.
        const mode_t umaskBefore = ::umask(022);
        // On a server, the backup's owner must match the owner of this file.
        const Access database = accessOf(source->iniPath());
        const QString file = place(QStringLiteral("privada.fbk"));
        Run r = run({QStringLiteral("backup"), source->name(), file, QStringLiteral("--verify")});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        Access a = accessOf(file);
        QCOMPARE(octal(a.mode), QStringLiteral("600"));
        if (target.server)
            QCOMPARE(a.owner, database.owner);
        else
            QCOMPARE(a.owner, ::geteuid());
        // And it restores.
        const QString restored = newDatabase(QStringLiteral("da-privada.fdb"));
        QVERIFY2(run({QStringLiteral("restore"), file, dbName(restored)}).rc == 0, "restore");

        // The group's number is copied at once: the library's answer is overwritten by later calls.
        const struct group* users = ::getgrnam("users");
        QVERIFY(users);
        const gid_t usersGid = users->gr_gid;
        const QString shared = place(QStringLiteral("do-grupo.fbk"));
        // With --group, the group may also read the backup: mode 640 and the named group.
        r = run({QStringLiteral("backup"), source->name(), shared, QStringLiteral("--group"),
                 QStringLiteral("users")});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        a = accessOf(shared);
        QCOMPARE(octal(a.mode), QStringLiteral("640"));
        QCOMPARE(a.group, usersGid);

        r = run({QStringLiteral("backup"), source->name(), place(QStringLiteral("x.fbk")),
                 QStringLiteral("--group"), QStringLiteral("grupo-que-nao-existe")});
        // An unknown group is a usage error, code 2.
        QCOMPARE(r.rc, 2);
        QVERIFY(r.err.contains(QStringLiteral("Grupo não encontrado")));
        ::umask(umaskBefore);
    }

    // The nightly script as the timer runs it: verified copies that only the
    // owner reads (the group's too when one is given), copies made before
    // set the same way, the oldest beyond the number kept removed.
    void nightlyScriptKeepsTheCopiesPrivate() {
        const mode_t umaskBefore = ::umask(022);
        QTemporaryDir program;
        // The script is copied and the admin program is linked under the name veltra-admin beside
        // it in a temporary folder.
        QVERIFY(QFile::copy(QString::fromUtf8(BACKUP_SCRIPT),
                            program.filePath(QStringLiteral("veltranosium-backup"))));
        QVERIFY(QFile::link(QString::fromUtf8(VELTRA_ADMIN_PROGRAM),
                            program.filePath(QStringLiteral("veltra-admin"))));
        const QString folder = place(QStringLiteral("copias"));
        const auto night = [&](const QString& keep, const QStringList& extra) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The account is passed to the script through the ISC_USER and ISC_PASSWORD
            // environment variables.
            env.insert(QStringLiteral("ISC_USER"), target.user);
            env.insert(QStringLiteral("ISC_PASSWORD"), target.password);
            p.setProcessEnvironment(env);
            // The arguments are the database, the folder of copies, the number of copies to keep,
            // and optionally a group.
            p.start(QStringLiteral("/bin/sh"),
                    QStringList{program.filePath(QStringLiteral("veltranosium-backup")), source->name(),
                                folder, keep} +
                        extra);
            p.waitForFinished(240000);
            const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            // A crash or a kill gives -1 instead of an exit code. Standard output and error are
            // joined into one text for the messages.
            return std::make_pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, said);
        };
        const auto copies = [&] {
            return QDir(folder).entryList({QStringLiteral("VELTRANOSIUM-*.fbk")}, QDir::Files, QDir::Name);
        };
        auto [rc, said] = night(QStringLiteral("2"), {});
        QVERIFY2(rc == 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("confere")), qPrintable(said));
        QCOMPARE(copies().size(), 1);
        // Masking with 0777 drops the setgid bit that a shared parent folder may pass on, so only
        // the access bits are compared.
        QCOMPARE(octal(accessOf(folder).mode & 0777),
                 QStringLiteral("700"));  // setgid kept from a shared parent
        QCOMPARE(octal(accessOf(QDir(folder).filePath(copies().first())).mode), QStringLiteral("600"));
        // A copy made by hand, readable by everyone, is set the same way on the next night.
        const QString byHand = QDir(folder).filePath(QStringLiteral("VELTRANOSIUM-20200101-000000.fbk"));
        QVERIFY(QFile::copy(QDir(folder).filePath(copies().first()), byHand));
        QVERIFY(::chmod(QFile::encodeName(byHand).constData(), 0644) == 0);
        // The copies are named by the second they are made in: the next one in a second of its own.
        const QString first = copies().last();
        // The name uses yyyyMMdd-hhmmss, so a later second sorts after an earlier one. The wait
        // lasts until the current second's name sorts after the newest copy.
        QTRY_VERIFY(QStringLiteral("VELTRANOSIUM-%1.fbk")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))) >
                    first);
        // Keeping 3: the two existing copies plus the new one. All of them, including the copy by
        // hand, become 640 with the group.
        std::tie(rc, said) = night(QStringLiteral("3"), {QStringLiteral("users")});
        QVERIFY2(rc == 0, qPrintable(said));
        QStringList kept = copies();
        QCOMPARE(kept.size(), 3);
        const struct group* users = ::getgrnam("users");
        QVERIFY(users);
        const gid_t usersGid = users->gr_gid;
        for (const QString& name : kept) {
            const Access a = accessOf(QDir(folder).filePath(name));
            QCOMPARE(octal(a.mode), QStringLiteral("640"));
            QCOMPARE(a.group, usersGid);
        }
        // Keeping two: the oldest, the one made by hand, goes after the next verified copy.
        QTRY_VERIFY(QStringLiteral("VELTRANOSIUM-%1.fbk")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))) >
                    kept.last());
        // Keeping 2 after a fourth copy: the two oldest by name are removed, and the copy by hand
        // is one of them. Without a group, the mode goes back to 600.
        std::tie(rc, said) = night(QStringLiteral("2"), {});
        QVERIFY2(rc == 0, qPrintable(said));
        kept = copies();
        QCOMPARE(kept.size(), 2);
        QVERIFY(!kept.contains(QFileInfo(byHand).fileName()));
        for (const QString& name : kept)
            QCOMPARE(octal(accessOf(QDir(folder).filePath(name)).mode), QStringLiteral("600"));
        QDir(folder).removeRecursively();
        ::umask(umaskBefore);
    }

    // setup-server: the database, the program's own account owning the
    // tables, and a QUENTARO.INI with which the program connects.
    void setupServer() {
        QTemporaryDir workstation;
        const QString ini = QDir(workstation.path()).filePath(QStringLiteral("QUENTARO.INI"));
        // The embedded engine cannot run setup-server: the database must be given as host:path.
        // The result is usage error 2 and no ini file.
        if (!target.server) {
            Run r = run({QStringLiteral("setup-server"), newDatabase(QStringLiteral("s.fdb")),
                         QStringLiteral("--ini-out"), ini});
            QCOMPARE(r.rc, 2);
            QVERIFY2(r.err.contains(QStringLiteral("servidor:/pasta/BANCO.FDB")), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(ini));
            return;
        }
        // A new uppercase account name each run, so it cannot already exist on the server.
        const QString appUser =
            QStringLiteral("VELTRA_T") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
        const QString path = newDatabase(QStringLiteral("servidor.fdb"));
        Run r = run({QStringLiteral("setup-server"), dbName(path), QStringLiteral("--ini-out"), ini,
                     QStringLiteral("--app-user"), appUser, QStringLiteral("--ini-host"), target.host});
        // The account is recorded before rc is checked, so cleanup drops it even if a later check
        // fails.
        madeUsers << appUser;
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        // The key file is written beside QUENTARO.INI in the workstation folder, and the output
        // names both files.
        const QString key = QDir(workstation.path()).filePath(platform::secrets::keyFileName());
        QVERIFY2(r.out.contains(ini) && r.out.contains(key), qPrintable(r.out));
        platform::ini::IniFile settings = platform::ini::IniFile::load(ini);
        auto value = [&](const char* k) {
            return settings.value(QStringLiteral("VELTRANOSIUM"), QLatin1String(k));
        };
        QCOMPARE(value("IP_SERVIDOR"), target.host);
        QCOMPARE(value("BANCO"), path);
        QCOMPARE(value("USUARIO"), appUser);
        QVERIFY(platform::secrets::isProtected(value("SENHA")));
        const QString password = platform::secrets::reveal(value("SENHA"), key).value_or(QString());
        // The generated password has at least 12 characters.
        QVERIFY(password.size() >= 12);
        // The program's account works on the tables it owns.
        {
            platform::db::Connection c;
            c.setDatabaseName(dbName(path));
            c.setUser(appUser);
            c.setPassword(password);
            c.open();
            platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("t"));
            platform::db::Query q(t);
            q.setSql(
                QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO) VALUES (1, 1, 'x')"));
            q.exec();
            q.setSql(
                QStringLiteral("SELECT COUNT(*), MIN(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE "
                               "RDB$RELATION_NAME = 'PLANO_TRABALHO'"));
            q.open();
            // Owner names are padded with spaces in the engine's CHAR system columns, hence
            // trimmed before comparing with the app account.
            QCOMPARE(q.value(1).toString().trimmed(), appUser);
            q.close();
            t.commit();
        }
        // The same account again is refused, and nothing is made.
        const QString other = newDatabase(QStringLiteral("outro.fdb"));
        Run again = run({QStringLiteral("setup-server"), dbName(other), QStringLiteral("--ini-out"),
                         QDir(workstation.path()).filePath(QStringLiteral("OUTRO.INI")),
                         QStringLiteral("--app-user"), appUser});
        // Reusing the account returns 1, and the second database file is never created.
        QCOMPARE(again.rc, 1);
        QVERIFY2(again.err.contains(QStringLiteral("já existe neste servidor")), qPrintable(again.err));
        QVERIFY(!QFileInfo::exists(other));
    }
};

VELTRA_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
