// Backup, restore and validation of the administration program, on the
// embedded engine and on the server.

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
    return QStringLiteral(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
               "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Item %1: "
               "\\b reuni\\'e3o\\b0  da diretoria \\cf1 presta\\'e7\\'e3o de contas\\cf0  %2\\par\r\n"
               "\\pard\\qc\\i a\\'e7\\'f5es\\i0\\par\r\n}\r\n")
        .arg(id)
        .arg(words);
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

    struct Run {
        int rc;
        QString out, err;
    };

    testing::DbTarget target;
    std::unique_ptr<testing::TestDatabase> source;
    QTemporaryDir localDir;
    QStringList madeDatabases, madeFiles, madeUsers;

    // Runs a command with the account of the tests' databases.
    Run run(QStringList args, const QString& password = QString()) {
        args << QStringLiteral("--user") << target.user << QStringLiteral("--password-stdin");
        QString in = (password.isNull() ? target.password : password) + QLatin1Char('\n'), out, err;
        QTextStream sin(&in), sout(&out), serr(&err);
        const int rc = admin::run(args, sin, sout, serr);
        sout.flush();
        serr.flush();
        return {rc, out, err};
    }

    // A new path in the folder the engine writes to (the server's, or a local one).
    QString place(const QString& name) {
        const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('-') + name;
        const QString path = QDir(target.server ? target.folder : localDir.path()).filePath(unique);
        madeFiles << path << path + QStringLiteral(".fbk");
        return path;
    }
    // The database name of a path: host:path on the server.
    QString dbName(const QString& path) const {
        return target.server ? target.host + QLatin1Char(':') + path : path;
    }
    QString newDatabase(const QString& name) {
        const QString path = place(name);
        madeDatabases << path;
        return path;
    }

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
        t.commit();
    }

    // The work-plan items with their formatted texts, in order.
    Rows items(const QString& db) {
        platform::db::Connection c;
        c.setDatabaseName(db);
        c.setUser(target.user);
        c.setPassword(target.password);
        c.open();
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
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(at));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // The offset of a data page of the table in a closed database file.
    static qint64 dataPageOf(const QString& path, int relationId) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const qint64 pageSize = 8192;
        qint64 found = -1;
        for (qint64 at = 0; at + pageSize <= f.size(); at += pageSize) {
            f.seek(at);
            const QByteArray head = f.read(24);
            const int relation = quint8(head[20]) | (quint8(head[21]) << 8);
            const int count = quint8(head[22]) | (quint8(head[23]) << 8);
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
        exec(db, QStringLiteral("DELETE FROM PLANO_TRABALHO WHERE ID = 8"));
    }

    void cleanupTestCase() {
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
        for (const QString& path : madeFiles) QFile::remove(path);
    }

    // The items come back byte for byte; an existing database is refused
    // without --replace and stays as it was; --replace puts the copy in place.
    void backupVerifyAndRestore() {
        const Rows before = items(source->name());
        QCOMPARE(before.size(), 39);
        const QString file = place(QStringLiteral("copia.fbk"));
        Run b = run({QStringLiteral("backup"), source->name(), file, QStringLiteral("--verify")});
        QVERIFY2(b.rc == 0, qPrintable(b.err));
        QVERIFY2(b.out.contains(QStringLiteral("Copiando a tabela PLANO_TRABALHO\n  39 registros\n")),
                 qPrintable(b.out));
        QVERIFY2(b.out.contains(QStringLiteral("Verificação concluída")), qPrintable(b.out));
        QVERIFY(QFileInfo(file).size() > 0);

        const QString path = newDatabase(QStringLiteral("restaurado.fdb"));
        Run r = run({QStringLiteral("restore"), file, dbName(path)});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("Restaurando a tabela PLANO_TRABALHO")));
        QCOMPARE(items(dbName(path)), before);
        QCOMPARE(items(dbName(path)).at(6).at(4), rtf(7, QStringLiteral("alterado depois")));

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
        damage(file, qint64(double(QFileInfo(file).size()) * where), bytes);
        Run bad = run({QStringLiteral("verify-backup"), file, source->name()});
        QCOMPARE(bad.rc, 1);
        QVERIFY2(bad.err.contains(QStringLiteral("está danificada")) ||
                     bad.err.contains(QStringLiteral("NÃO confere")),
                 qPrintable(bad.err));
        QVERIFY(bad.err.contains(QFileInfo(file).fileName()));
    }

    // Every failure says what went wrong and ends with a non-zero code.
    void failuresAreExplained_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("cópia ausente") << "restore-missing"
                                       << "não encontrado";
        QTest::newRow("banco ausente") << "backup-missing"
                                       << "não encontrado";
        QTest::newRow("não é cópia") << "restore-text"
                                     << "não é uma cópia de segurança";
        QTest::newRow("check de arquivo que não é banco") << "check-text"
                                                          << "danificado";
        if (target.server)
            QTest::newRow("senha errada") << "wrong-password"
                                          << "Usuário ou senha";
    }
    void failuresAreExplained() {
        QFETCH(QString, command);
        QFETCH(QString, message);
        const QString text = place(QStringLiteral("texto.bin"));
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(40000, 'q'));
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        }
        Run r{0, {}, {}};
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
        QVERIFY(r.rc != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // check: a healthy database says so; a copy with a damaged data page is
    // reported as damaged, without a crash.
    void checkHealthyAndDamaged() {
        Run healthy = run({QStringLiteral("check"), source->name()});
        QVERIFY2(healthy.rc == 0, qPrintable(healthy.err));
        QVERIFY(healthy.out.contains(QStringLiteral("Banco de dados íntegro")));
        {
            // In use: the validation the engine does beside other attachments.
            platform::db::Connection user;
            user.setDatabaseName(source->name());
            user.setUser(target.user);
            user.setPassword(target.password);
            user.open();
            Run inUse = run({QStringLiteral("check"), source->name()});
            QVERIFY2(inUse.rc == 0, qPrintable(inUse.err));
            QVERIFY(inUse.out.contains(QStringLiteral("em uso")));
            QVERIFY(inUse.out.contains(QStringLiteral("Banco de dados íntegro")));
        }

        // A closed database file copied, then one of its data pages damaged.
        const QString path = newDatabase(QStringLiteral("danificado.fdb"));
        QCOMPARE(run({QStringLiteral("backup"), source->name(), path + QStringLiteral(".fbk")}).rc, 0);
        QCOMPARE(run({QStringLiteral("restore"), path + QStringLiteral(".fbk"), dbName(path)}).rc, 0);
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
        QVERIFY(page > 0);
        // The table of the page's records points outside the page.
        damage(path, page + 24, QByteArray(16, '\x7f'));
        Run damaged = run({QStringLiteral("check"), dbName(path)});
        QCOMPARE(damaged.rc, 1);
        QVERIFY2(damaged.err.contains(QStringLiteral("danos")) ||
                     damaged.err.contains(QStringLiteral("danificado")),
                 qPrintable(damaged.err));
        QVERIFY(!damaged.out.contains(QStringLiteral("íntegro")));
        QVERIFY2(damaged.err.contains(QStringLiteral("tabela PLANO_TRABALHO: ")), qPrintable(damaged.err));
        QVERIFY(damaged.err.contains(QStringLiteral("página de dados")));
        // The damaged file stays as it was: the check changes nothing.
        QCOMPARE(run({QStringLiteral("check"), dbName(path)}).rc, 1);
    }

    // setup-server: the database, the program's own account owning the
    // tables, and a QUENTARO.INI with which the program connects.
    void setupServer() {
        QTemporaryDir workstation;
        const QString ini = QDir(workstation.path()).filePath(QStringLiteral("QUENTARO.INI"));
        if (!target.server) {
            Run r = run({QStringLiteral("setup-server"), newDatabase(QStringLiteral("s.fdb")),
                         QStringLiteral("--ini-out"), ini});
            QCOMPARE(r.rc, 2);
            QVERIFY2(r.err.contains(QStringLiteral("servidor:/pasta/BANCO.FDB")), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(ini));
            return;
        }
        const QString appUser =
            QStringLiteral("VELTRA_T") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
        const QString path = newDatabase(QStringLiteral("servidor.fdb"));
        Run r = run({QStringLiteral("setup-server"), dbName(path), QStringLiteral("--ini-out"), ini,
                     QStringLiteral("--app-user"), appUser, QStringLiteral("--ini-host"), target.host});
        madeUsers << appUser;
        QVERIFY2(r.rc == 0, qPrintable(r.err));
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
            QCOMPARE(q.value(1).toString().trimmed(), appUser);
            q.close();
            t.commit();
        }
        // The same account again is refused, and nothing is made.
        const QString other = newDatabase(QStringLiteral("outro.fdb"));
        Run again = run({QStringLiteral("setup-server"), dbName(other), QStringLiteral("--ini-out"),
                         QDir(workstation.path()).filePath(QStringLiteral("OUTRO.INI")),
                         QStringLiteral("--app-user"), appUser});
        QCOMPARE(again.rc, 1);
        QVERIFY2(again.err.contains(QStringLiteral("já existe neste servidor")), qPrintable(again.err));
        QVERIFY(!QFileInfo::exists(other));
    }
};

VELTRA_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
