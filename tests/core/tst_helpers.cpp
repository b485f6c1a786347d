// Data-access helpers on the data module's shared queries, embedded and on
// the server: traced statements, value conversions, parameters, generators.

#include <QtTest>
#include <functional>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "platform/secrets/Secrets.h"
#include "support/TestSupport.h"
#include "support/Transactions.h"

using namespace core;

// Exercises the data-access helpers that run on the data module's shared queries Query1 to Query3
// and on its single workTransaction: statement tracing, walking rows, turning typed text into
// bound values, parameter and generator reads, the WorkTransaction and Lookup scopes, and the
// statement kept for the error report. The tests share the one database opened in initTestCase and
// the global workTransaction, so each test must leave that transaction inactive and the company
// row's SIGLA at "ACE", which later checks rely on. init clears the trace before every test, so
// texts() returns only that test's lines.
class TestHelpers : public QObject {
    Q_OBJECT

    testing::Installation inst;
    testing::TestDatabase* db = nullptr;
    testing::ProgramFolder* folder = nullptr;
    DataModule* dm = nullptr;

    // Gives each trace line of the program folder as testing::traceText reduces it, so comparisons
    // look at the traced text alone.
    QStringList texts() {
        QStringList out;
        for (const QString& l : folder->traceLines()) out << testing::traceText(l);
        return out;
    }

    // Inserts one TAB_PARAMETROS row with the key as both CHAVE and DESCRICAO and commits it,
    // taking the ID from GEN_TAB_PARAMETROS_ID while the work transaction is open.
    void insertParam(const QString& key, const QString& value) {
        SetWorkTransaction(true);
        ExecStatement(
            QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
            {NextGeneratorValue(QStringLiteral("GEN_TAB_PARAMETROS_ID")), key, key, value});
        CommitWork();
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        inst.open(QStringLiteral("helpers"));
        db = &inst.db();
        folder = &inst.folder();
        dm = &inst.dm();
        // Dates are typed and shown day first; the "31/01/2024" and "29/02/2024" values below
        // depend on it.
        useDayFirstDates();
    }
    void cleanupTestCase() { inst.close(); }
    void init() { folder->clearTrace(); }

    // The statement text (with its markers, never the values) is traced before it runs.
    void statementsAreTracedBeforeTheyRun() {
        OpenQuery(Query2, QStringLiteral("SELECT NOME_FANTASIA FROM EMPRESAS WHERE COD_EMPRESA = ?"), {1});
        // The field is found although its name is given in lower case.
        QCOMPARE(FieldText(Query2, QStringLiteral("nome_fantasia")), QStringLiteral("ASSOCIAÇÃO COMERCIAL"));
        // The failing statement is still traced, as the second of the three lines compared below.
        QVERIFY_THROWS_EXCEPTION(platform::db::Error,
                                 OpenQuery(Query1, QStringLiteral("SELECT X FROM NADA")));
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = ? WHERE COD_EMPRESA = ?"),
                      {QStringLiteral("SEGREDO"), 1});
        // Rolled back, so SIGLA keeps "ACE", and the bound "SEGREDO" never appears in the trace
        // either.
        RollbackWork();
        const QStringList t = texts();
        QCOMPARE(t, (QStringList{QStringLiteral("SELECT NOME_FANTASIA FROM EMPRESAS WHERE COD_EMPRESA = ?"),
                                 QStringLiteral("SELECT X FROM NADA"),
                                 QStringLiteral("UPDATE EMPRESAS SET SIGLA = ? WHERE COD_EMPRESA = ?")}));
        QVERIFY(!folder->traceBytes().contains("SEGREDO"));
    }

    void walkingRows() {
        OpenQuery(Query1,
                  QStringLiteral("SELECT ID, DESCRICAO FROM TIPO_DOCUMENTO WHERE ID <= 3 ORDER BY ID"));
        // IsEmpty takes no query; here it follows the open of Query1, and at 575 it is true
        // because no row matches.
        QVERIFY(!IsEmpty());
        QStringList seen;
        while (!AtEnd(Query1)) {
            seen << FieldText(Query1, QStringLiteral("ID")) + QLatin1Char('=') +
                        FieldText(Query1, QStringLiteral("DESCRICAO"));
            NextRow(Query1);
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("1=PESSOAL"), QStringLiteral("2=JURÍDICO"),
                                    QStringLiteral("3=CONTRATO")}));
        OpenQuery(Query1, QStringLiteral("SELECT ID FROM TIPO_DOCUMENTO WHERE ID < 0"));
        QVERIFY(IsEmpty());
        QVERIFY(AtEnd(Query1));
        // On an empty result FieldText gives an empty string instead of failing.
        QCOMPARE(FieldText(Query1, QStringLiteral("ID")), QString());
    }

    // Typed values become bound values: empty date masks give NULL, quotes go, defaults apply.
    void typedValuesBecomeBoundValues() {
        SetWorkTransaction(true);
        // The generator value is drawn while the work transaction is open.
        const QString id = NextGeneratorValue(QStringLiteral("S_PLANO_TRABALHO"));
        // Worked values: an empty number with default "1" gives 1, "D'ÁVILA" loses its quote, both
        // empty dates give NULL, "   " as kind 4 is blank and takes the default "OWNER", and an
        // empty number with default "null" gives NULL.
        ExecStatement(QStringLiteral(
                          "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO, DATA_INICIO, PRAZO_CONCLUSAO, "
                          "DATA_TERMINO, USUARIO, ID_TIPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {id, SqlValue(QString(), 0, QStringLiteral("1")),
                       SqlValue(QStringLiteral("D'ÁVILA"), 1, QStringLiteral("null")),
                       SqlDate(emptyDateMask()), SqlDate(QString()), SqlDate(QStringLiteral("31/01/2024")),
                       SqlValue(QStringLiteral("   "), 4, QStringLiteral("OWNER")),
                       SqlValue(QString(), 0, QStringLiteral("null"))});
        CommitWork();
        OpenQuery(Query1, QStringLiteral("SELECT * FROM PLANO_TRABALHO WHERE ID = ?"), {id});
        QCOMPARE(FieldText(Query1, QStringLiteral("ID_EMPRESA")), QStringLiteral("1"));
        QCOMPARE(FieldText(Query1, QStringLiteral("TITULO")), QStringLiteral("DÁVILA"));
        QVERIFY(FieldValue(Query1, QStringLiteral("DATA_INICIO")).isNull());
        QVERIFY(FieldValue(Query1, QStringLiteral("PRAZO_CONCLUSAO")).isNull());
        QCOMPARE(FieldText(Query1, QStringLiteral("DATA_TERMINO")), QStringLiteral("31/01/2024"));
        QCOMPARE(FieldText(Query1, QStringLiteral("USUARIO")), QStringLiteral("OWNER"));
        QVERIFY(FieldValue(Query1, QStringLiteral("ID_TIPO")).isNull());
        // DELETADO and DATA_ALTERACAO are not in the insert's column list, so their values come
        // from the database side.
        QCOMPARE(FieldText(Query1, QStringLiteral("DELETADO")), QStringLiteral("N"));
        QVERIFY(!FieldText(Query1, QStringLiteral("DATA_ALTERACAO")).isEmpty());
    }

    // Kind 1 keeps text as typed, kind 4 trims it and treats all blanks as empty, and kind 0 gives
    // a qlonglong. An empty value takes the default, and the default "null" gives a null QVariant.
    // A single quote is dropped and a doubled one becomes one.
    void sqlValueKinds_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("empty null") << QString() << 1 << "null" << QVariant();
        QTest::newRow("empty default") << QString() << 1 << "OWNER" << QVariant(QStringLiteral("OWNER"));
        QTest::newRow("text keeps blanks") << " a " << 1 << "null" << QVariant(QStringLiteral(" a "));
        QTest::newRow("kind 4 trims") << " a " << 4 << "null" << QVariant(QStringLiteral("a"));
        QTest::newRow("kind 4 blanks") << "   " << 4 << "null" << QVariant();
        QTest::newRow("quote removed") << "O'NEIL" << 1 << "null" << QVariant(QStringLiteral("ONEIL"));
        QTest::newRow("two quotes keep one") << "A''B" << 1 << "null" << QVariant(QStringLiteral("A'B"));
        QTest::newRow("number") << "42" << 0 << "null" << QVariant(qlonglong(42));
        QTest::newRow("number default") << QString() << 0 << "1" << QVariant(qlonglong(1));
        QTest::newRow("number null") << QString() << 0 << "null" << QVariant();
    }
    void sqlValueKinds() {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, def);
        QFETCH(QVariant, expected);
        QCOMPARE(SqlValue(typed, kind, def), expected);
    }

    void dateConversions() {
        QVERIFY(SqlDate(QString()).isNull());
        QVERIFY(SqlDate(emptyDateMask()).isNull());
        QCOMPARE(SqlDate(QStringLiteral("05/03/2024")).toDate(), QDate(2024, 3, 5));
        // An impossible date raises the same platform::db::Error as a failed statement, so callers
        // catch one type.
        QVERIFY_THROWS_EXCEPTION(platform::db::Error, SqlDate(QStringLiteral("31/02/2024")));
        // The date-time mask with blank time parts counts as empty, as does the date-only mask;
        // below, seconds are optional.
        QVERIFY(SqlDateTime(QStringLiteral("  /  /       :  ")).isNull());
        QVERIFY(SqlDateTime(emptyDateMask()).isNull());
        QCOMPARE(SqlDateTime(QStringLiteral("05/03/2024 14:30")).toDateTime(),
                 QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        QCOMPARE(SqlDateTime(QStringLiteral("05/03/2024 14:30:15")).toDateTime(),
                 QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
    }

    // Keys are compared in upper case; the key and value are traced, never the SMTP password.
    void readParameter() {
        // The key file must exist before the protected password at the end is built from it.
        folder->createKey();
        insertParam(QStringLiteral("GER_CAMINHO_ARQUIVO"), QStringLiteral("/srv/docs"));
        insertParam(QStringLiteral("SMTP_PASSWORD"), QStringLiteral("claro123"));
        folder->clearTrace();
        QCOMPARE(ReadParameter(QStringLiteral("ger_caminho_arquivo")), QStringLiteral("/srv/docs"));
        QCOMPARE(ReadParameter(QStringLiteral("NAO_EXISTE")), QString());
        QCOMPARE(ReadParameter(QStringLiteral("SMTP_PASSWORD")), QStringLiteral("claro123"));
        const QStringList t = texts();
        // Each ReadParameter call adds two lines. The odd ones hold the key as asked and its
        // value, with the SMTP password's value traced as empty.
        QCOMPARE(t.size(), 6);
        QCOMPARE(t[1], traceValueText(QStringLiteral("ger_caminho_arquivo"), QStringLiteral("/srv/docs")));
        QCOMPARE(t[3], traceValueText(QStringLiteral("NAO_EXISTE"), QString()));
        QCOMPARE(t[5], traceValueText(QStringLiteral("SMTP_PASSWORD"), QString()));
        QVERIFY(!folder->traceBytes().contains("claro123"));

        // A protected SMTP password is given back usable.
        const QString prot = platform::secrets::protect(QStringLiteral("oculto"),
                                                        *platform::secrets::loadKey(folder->keyPath()));
        // Stores the protected form; ReadParameter then returns the plain text, again ignoring the
        // case of the key.
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = ? WHERE CHAVE = 'SMTP_PASSWORD'"),
                      {prot});
        CommitWork();
        QCOMPARE(ReadParameter(QStringLiteral("smtp_password")), QStringLiteral("oculto"));
    }

    // Generator values are drawn apart from the work transaction.
    void generatorReadsAroundARollbackAreConsecutive() {
        const qlonglong a = NextGeneratorValue(QStringLiteral("S_TIPO_TRABALHO")).toLongLong();
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("INSERT INTO TIPO_TRABALHO (ID, DESCRICAO) VALUES (?, ?)"),
                      {a, QStringLiteral("X")});
        RollbackWork();
        const qlonglong b = NextGeneratorValue(QStringLiteral("S_TIPO_TRABALHO")).toLongLong();
        // The rolled-back insert does not give back its value: the next draw is a + 1.
        QCOMPARE(b, a + 1);
        // A name carrying other SQL text is refused with an error instead of being run.
        QVERIFY_THROWS_EXCEPTION(platform::db::Error,
                                 NextGeneratorValue(QStringLiteral("X; DROP TABLE EMPRESAS")));
    }

    // Ending the work transaction rolls back what it still holds.
    void endingTheWorkTransactionRollsBack() {
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = 'ZZZ' WHERE COD_EMPRESA = 1"));
        // Ending the transaction with false rolls back the pending update, so SIGLA reads "ACE"
        // again.
        SetWorkTransaction(false);
        QVERIFY(!dm->workTransaction.active());
        OpenQuery(Query1, QStringLiteral("SELECT SIGLA FROM EMPRESAS WHERE COD_EMPRESA = 1"));
        QCOMPARE(FieldText(Query1, QStringLiteral("SIGLA")), QStringLiteral("ACE"));
        // A second false on an ended transaction does not throw.
        SetWorkTransaction(false);
    }

    // A change runs in a guard that commits or, left without commit, rolls back.
    void workTransactionGuard() {
        // Counts the GUARDA rows inside a Lookup, so the read's transaction ends; the count is
        // taken before and after each case.
        const auto rowCount = [this] {
            Lookup look;
            OpenQuery(Query1, QStringLiteral(
                                  "SELECT COUNT(*) AS N FROM TIPO_TRABALHO WHERE DESCRICAO LIKE 'GUARDA%'"));
            return FieldText(Query1, QStringLiteral("N")).toInt();
        };
        // Takes an ID from S_TIPO_TRABALHO and inserts in whatever work transaction the caller
        // holds; it opens none itself.
        const auto insert = [](const char* what) {
            ExecStatement(QStringLiteral("INSERT INTO TIPO_TRABALHO (ID, DESCRICAO) VALUES (?, ?)"),
                          {NextGeneratorValue(QStringLiteral("S_TIPO_TRABALHO")),
                           QStringLiteral("GUARDA ") + QLatin1String(what)});
        };
        struct Case {
            const char* name;
            std::function<void()> run;
            int added;
            bool throws;
        };
        // Set just before the refused commit, so a failure of CREATE INDEX itself cannot pass for
        // the commit's failure.
        bool reachedCommit = false;
        const Case cases[] = {
            {"committed",
             [&] {
                 WorkTransaction tx;
                 insert("a");
                 tx.commit();
             },
             1, false},
            {"left without commit",
             [&] {
                 // The guard's end without commit rolls back quietly, and nothing is thrown.
                 WorkTransaction tx;
                 insert("b");
             },
             0, false},
            {"statement fails",
             [&] {
                 WorkTransaction tx;
                 insert("c");
                 ExecStatement(QStringLiteral("UPDATE NADA SET X = 1"));
                 tx.commit();
             },
             0, true},
            {"explicit rollback",
             [&] {
                 WorkTransaction tx;
                 insert("d");
                 tx.rollback();
             },
             0, false},
            {"inner guard joins the outer change",
             [&] {
                 WorkTransaction outer;
                 {
                     WorkTransaction inner;
                     insert("e");
                     // The inner commit only hands the change to the outer guard, whose commit
                     // keeps both rows.
                     inner.commit();
                 }
                 QVERIFY(dm->workTransaction.active());
                 insert("f");
                 outer.commit();
             },
             2, false},
            {"outer change rolls back what the inner committed",
             [&] {
                 WorkTransaction outer;
                 // Destroyed in reverse order, inner then outer; outer was never committed, so g
                 // is undone.
                 WorkTransaction inner;
                 insert("g");
                 inner.commit();
             },
             0, false},
            {"inner step left without commit undoes the whole change",
             [&] {
                 WorkTransaction outer;
                 insert("h");
                 {
                     WorkTransaction inner;
                     insert("i");
                 }
                 // The inner guard's end without commit makes the change fail with an error, and
                 // neither h nor i stays.
                 outer.commit();
             },
             0, true},
            {"change after a look-up nobody holds",
             [&] {
                 // The loose read leaves a transaction open, yet the guard still gets a change
                 // that commits.
                 OpenQuery(Query2, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
                 WorkTransaction tx;
                 insert("j");
                 tx.commit();
             },
             1, false},
            {"commit refused by the server",
             [&] {
                 // A unique index is built when its transaction commits: the
                 // duplicates make the commit itself fail.
                 WorkTransaction tx;
                 insert("dup");
                 // Two rows with the same DESCRICAO, then a unique index on that column in the
                 // same transaction.
                 insert("dup");
                 ExecStatement(
                     QStringLiteral("CREATE UNIQUE INDEX IX_GUARDA_DUP ON TIPO_TRABALHO (DESCRICAO)"));
                 reachedCommit = true;
                 tx.commit();
             },
             0, true},
            {"change inside a look-up is refused",
             [&] {
                 Lookup look;
                 // A change inside a Lookup is refused with an error, and k is not kept.
                 WorkTransaction tx;
                 insert("k");
                 tx.commit();
             },
             0, true},
        };
        // Each case must throw exactly when expected, leave workTransaction inactive, and change
        // the GUARDA count by its added value.
        for (const Case& c : cases) {
            const int before = rowCount();
            bool threw = false;
            try {
                c.run();
            } catch (const platform::db::Error&) {
                threw = true;
            }
            QVERIFY2(threw == c.throws, c.name);
            QVERIFY2(!dm->workTransaction.active(), c.name);
            QVERIFY2(rowCount() == before + c.added, c.name);
        }
        QVERIFY2(reachedCommit, "the refused commit case failed before its commit");
    }

    // Look-ups, parameter and generator reads end their transactions; the
    // server counts none of them as running afterwards.
    void lookupsLeaveNoTransaction() {
        // The attachment id lets the server be asked how many transactions this connection still
        // has.
        const qlonglong att = testing::attachmentId(*dm);
        const auto currentTransaction = [] {
            OpenQuery(Query1, QStringLiteral("SELECT CURRENT_TRANSACTION AS T FROM RDB$DATABASE"));
            return FieldText(Query1, QStringLiteral("T"));
        };
        {
            Lookup look;
            OpenQuery(Query1, QStringLiteral("SELECT NOME_FANTASIA FROM EMPRESAS"));
            // A Lookup reads through workTransaction made read-only.
            QVERIFY(dm->workTransaction.readOnly());
            {
                Lookup inner;
                ReadParameter(QStringLiteral("GER_FUNDO_TELA"));
            }
            // The inner Lookup's end leaves the outer one's transaction running.
            QVERIFY(dm->workTransaction.active());
        }
        QCOMPARE(testing::activeTransactions(*dm), QStringList());
        ReadParameter(QStringLiteral("GER_FUNDO_TELA"));
        NextGeneratorValue(QStringLiteral("S_TIPO_TRABALHO"));
        QCOMPARE(testing::activeTransactions(*dm), QStringList());
        QCOMPARE(testing::serverTransactions(*db, att), 0);

        // A look-up inside a change sees the change's own rows and ends nothing.
        {
            // Left without commit, so the QQQ update is rolled back and SIGLA stays "ACE".
            WorkTransaction tx;
            ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = 'QQQ' WHERE COD_EMPRESA = 1"));
            {
                Lookup look;
                OpenQuery(Query1, QStringLiteral("SELECT SIGLA FROM EMPRESAS WHERE COD_EMPRESA = 1"));
                // The nested Lookup reads inside the change and sees its uncommitted row.
                QCOMPARE(FieldText(Query1, QStringLiteral("SIGLA")), QStringLiteral("QQQ"));
            }
            QVERIFY(dm->workTransaction.active());
        }
        // A key with no row gives an empty string.
        QCOMPARE(ReadParameter(QStringLiteral("X")), QString());

        // A read outside any scope ends when control returns to the event loop.
        const QString loose = currentTransaction();
        QVERIFY(dm->workTransaction.active());
        QVERIFY(dm->workTransaction.readOnly());
        // Returning to the event loop ends the loose read-only transaction, both locally and on
        // the server.
        QCoreApplication::processEvents();
        QCOMPARE(testing::activeTransactions(*dm), QStringList());
        QCOMPARE(testing::serverTransactions(*db, att), 0);

        // Starting the work does not join a stale look-up: it gets a fresh transaction.
        const QString stale = currentTransaction();
        SetWorkTransaction(true);
        const QString work = currentTransaction();
        // SetWorkTransaction(true) after a stale read starts a new, writable transaction instead
        // of reusing the old one.
        QVERIFY(work != stale);
        QVERIFY(!dm->workTransaction.readOnly());
        ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = SIGLA WHERE COD_EMPRESA = 1"));
        CommitWork();
        QVERIFY(!loose.isEmpty());
        QCOMPARE(testing::activeTransactions(*dm), QStringList());
    }

    // The last statement sent is kept for the error report.
    void lastStatementIsKept() {
        // LastStatement must equal the statement sent, whether it succeeded or failed, ran in a
        // Lookup or a guard, or was built by NextGeneratorValue.
        struct Case {
            QString sql;
            std::function<void(const QString&)> send;
        };
        const Case cases[] = {
            {QStringLiteral("SELECT COD_EMPRESA FROM EMPRESAS WHERE COD_EMPRESA = ?"),
             [](const QString& sql) {
                 Lookup look;
                 OpenQuery(Query2, sql, {1});
             }},
            {QStringLiteral("SELECT X FROM NADA"), [](const QString& sql) { OpenQuery(Query1, sql); }},
            {QStringLiteral("UPDATE EMPRESAS SET SIGLA = ? WHERE COD_EMPRESA = ?"),
             [](const QString& sql) {
                 // Left without commit; the update writes "ACE", the value SIGLA already has.
                 WorkTransaction tx;
                 ExecStatement(sql, {QStringLiteral("ACE"), 1});
             }},
            {QStringLiteral("SELECT GEN_ID(S_NAO_EXISTE, 1) AS CODIGO FROM RDB$DATABASE"),
             [](const QString&) { NextGeneratorValue(QStringLiteral("S_NAO_EXISTE")); }},
        };
        for (const Case& c : cases) {
            try {
                c.send(c.sql);
            } catch (const platform::db::Error&) {
            }
            QCOMPARE(LastStatement(), c.sql);
        }
        // processEvents ends any read left open by the cases above, so no transaction remains.
        QCoreApplication::processEvents();
        QCOMPARE(testing::activeTransactions(*dm), QStringList());
    }

    void fieldTextFormats() {
        OpenQuery(
            Query1,
            QStringLiteral(
                "SELECT CAST('2024-02-29' AS DATE) AS D, CAST('2024-02-29 13:05:09' AS TIMESTAMP) AS TS, "
                "CAST('2024-02-29 00:00:00' AS TIMESTAMP) AS MEIANOITE, CAST(NULL AS INTEGER) AS N "
                "FROM RDB$DATABASE"));
        // Dates show as dd/MM/yyyy, timestamps add the time in longTimeFormat, and NULL gives an
        // empty string.
        QCOMPARE(FieldText(Query1, QStringLiteral("D")), QStringLiteral("29/02/2024"));
        QCOMPARE(FieldText(Query1, QStringLiteral("TS")),
                 QStringLiteral("29/02/2024 ") + QTime(13, 5, 9).toString(longTimeFormat()));
        // Only the date part of a midnight timestamp is compared.
        QCOMPARE(FieldText(Query1, QStringLiteral("MEIANOITE")).left(10), QStringLiteral("29/02/2024"));
        QCOMPARE(FieldText(Query1, QStringLiteral("N")), QString());
    }
};

VELTRA_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
