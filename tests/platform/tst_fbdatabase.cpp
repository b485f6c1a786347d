// The database layer against a real Firebird database (embedded, and the
// server over loopback in the _server run).

#include <QtTest>

#include "platform/db/FbDatabase.h"
#include "support/TestSupport.h"

using namespace platform::db;

// Test class for the database layer; one test database, created in initTestCase, serves every
// test, and all of them share table T, so each test keeps to its own IDs (1, 2, 3 and 4, 10, 20 to
// 23) or rolls back.
class TestFbDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestDatabase> db;

    // Each call opens a fresh Connection to the same test database and hands ownership to the
    // caller; a failed open throws Error, as connectingToAMissingDatabaseFails shows.
    std::unique_ptr<Connection> connect() {
        auto c = std::make_unique<Connection>();
        c->setDatabaseName(db->name());
        c->setUser(db->user());
        c->setPassword(db->password());
        c->open();
        return c;
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        db = std::make_unique<testing::TestDatabase>(QStringLiteral("fbdb"));
        auto c = connect();
        // Table T has one column per type under test; the DDL is committed in its own transaction
        // so every later connection sees the table.
        Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("ddl"));
        Query q(t);
        q.setSql(QStringLiteral(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20), CH CHAR(3), D DATE, TM TIME, "
            "TS TIMESTAMP, BIG BIGINT, NUM NUMERIC(15,2), DBL DOUBLE PRECISION, MEMO BLOB SUB_TYPE TEXT, "
            "BIN BLOB SUB_TYPE BINARY, FLAG BOOLEAN)"));
        q.exec();
        t.commit();
    }

    void typesRoundTrip() {
        auto c = connect();
        Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("w"));
        Query q(t);
        QString memo;
        // About 5000 lines of accented text, well beyond one segment, so MEMO goes through the
        // blob path with multibyte characters.
        for (int i = 0; i < 5000; ++i) memo += QStringLiteral("Ação número %1 — coração\n").arg(i);
        QByteArray bin;
        // 70000 bytes cycling through 0..255, so zero bytes and high bytes both reach the binary
        // blob.
        for (int i = 0; i < 70000; ++i) bin.append(char(i % 256));
        q.setSql(
            QStringLiteral("INSERT INTO T (ID, TXT, CH, D, TM, TS, BIG, NUM, DBL, MEMO, BIN, FLAG) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // NUM is sent as the string "12.5" and read back as the number 12.5; TS uses midnight on
        // 1899-12-30.
        q.setParams({1, QStringLiteral("São Paulo"), QStringLiteral("S"), QDate(2024, 1, 31),
                     QTime(23, 59, 58), QDateTime(QDate(1899, 12, 30), QTime(0, 0)), qlonglong(9000000000LL),
                     QStringLiteral("12.5"), 2.25, memo, bin, true});
        // exec returns the affected row count, here one row.
        QCOMPARE(q.exec(), 1L);
        t.commit();

        // The committed transaction is used again; it starts anew on its next statement.
        q.setSql(QStringLiteral("SELECT * FROM T WHERE ID = ?"));
        q.setParams({1});
        q.open();
        QVERIFY(!q.atEnd());
        // Column lookup matches TXT though asked as "txt".
        QCOMPARE(q.value(QStringLiteral("txt")).toString(), QStringLiteral("São Paulo"));
        // CHAR(3) comes back padded with spaces: "S" becomes "S" plus two blanks.
        QCOMPARE(q.value(QStringLiteral("CH")).toString(), QStringLiteral("S  "));
        QCOMPARE(q.value(QStringLiteral("D")).toDate(), QDate(2024, 1, 31));
        QCOMPARE(q.value(QStringLiteral("TM")).toTime(), QTime(23, 59, 58));
        QCOMPARE(q.value(QStringLiteral("TS")).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(q.value(QStringLiteral("BIG")).toLongLong(), 9000000000LL);
        QCOMPARE(q.value(QStringLiteral("NUM")).toDouble(), 12.5);
        QCOMPARE(q.value(QStringLiteral("DBL")).toDouble(), 2.25);
        QCOMPARE(q.value(QStringLiteral("MEMO")).toString(), memo);
        QCOMPARE(q.value(QStringLiteral("BIN")).toByteArray(), bin);
        QCOMPARE(q.value(QStringLiteral("FLAG")).toBool(), true);
        // Stepping past the only row leaves the query at its end.
        q.next();
        QVERIFY(q.atEnd());
        t.commit();
    }

    void nullsAndEmptyResults() {
        auto c = connect();
        Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("w"));
        Query q(t);
        q.setSql(QStringLiteral("INSERT INTO T (ID, TXT, D, MEMO) VALUES (?, ?, ?, ?)"));
        q.setParams({2, QVariant(), QVariant(), QVariant()});
        q.exec();
        q.setSql(QStringLiteral("SELECT TXT, D, MEMO FROM T WHERE ID = 2"));
        q.open();
        QVERIFY(q.isNull(QStringLiteral("TXT")));
        QVERIFY(q.isNull(QStringLiteral("D")));
        QVERIFY(q.isNull(QStringLiteral("MEMO")));
        // A NULL date formats as an empty string, not as a date.
        QCOMPARE(valueToText(q.value(QStringLiteral("D")), QStringLiteral("dd/MM/yyyy"),
                             QStringLiteral("HH:mm:ss")),
                 QString());
        // A query with no matching rows is at its end and empty at once.
        q.setSql(QStringLiteral("SELECT ID FROM T WHERE ID = -1"));
        q.open();
        QVERIFY(q.atEnd());
        QVERIFY(q.isEmpty());
        t.rollback();
    }

    // The head of a text or blob as stored: at most the bytes asked for (a
    // text cut after a whole character), and whether that is all; a blob
    // longer than one segment read in part and in full; NULL as empty.
    void headOfStoredBytes() {
        auto c = connect();
        Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("w"));
        Query q(t);
        QString memo;
        // Each item is 11 bytes plus its digits, so 3000 items give 33000 + 10890 = 43890 bytes of
        // UTF-8.
        for (int i = 0; i < 3000; ++i) memo += QStringLiteral("coração %1 ").arg(i);  // > 32 KB
        QByteArray bin;
        for (int i = 0; i < 40000; ++i) bin.append(char(i % 251));
        q.setSql(QStringLiteral("INSERT INTO T (ID, TXT, MEMO, BIN) VALUES (?, ?, ?, ?)"));
        q.setParams({3, QStringLiteral("ação"), memo, bin});
        q.exec();
        q.setParams({4, QVariant(), QVariant(), QVariant()});
        q.exec();
        q.setSql(QStringLiteral("SELECT TXT, MEMO, BIN FROM T WHERE ID IN (3, 4) ORDER BY ID"));
        q.open();
        const QByteArray utf8 = memo.toUtf8();
        bool whole = false;
        // A limit of -1 reads the whole value and reports it whole.
        QCOMPARE(q.rawBytes(1, -1, &whole), utf8);
        QVERIFY(whole);
        // A limit equal to the full size is still whole.
        QCOMPARE(q.rawBytes(1, utf8.size(), &whole), utf8);
        QVERIFY(whole);
        // "coração": 'ç' and 'ã' take two bytes each; a cut inside one leaves it out.
        QCOMPARE(q.rawBytes(1, 5, &whole), QByteArray("cora"));
        QVERIFY(!whole);
        // Six bytes hold "cora" plus the two bytes of 'ç', so the cut falls on a character
        // boundary.
        QCOMPARE(q.rawBytes(1, 6, &whole), QByteArray("cora\xc3\xa7"));
        // 40000 of 43890 bytes is a true cut, so whole is false.
        QCOMPARE(q.rawBytes(1, 40000, &whole), utf8.left(40000));
        QVERIFY(!whole);
        // In "ação" the 'a' is one byte and 'ç' two; a limit of 2 cuts inside 'ç', leaving "a".
        QCOMPARE(q.rawBytes(0, 2, &whole), QByteArray("a"));
        QVERIFY(!whole);
        QCOMPARE(q.rawBytes(0, -1, &whole), QStringLiteral("ação").toUtf8());
        QVERIFY(whole);
        // The 40000-byte blob is cut at exactly 33000 bytes, with no character rule.
        QCOMPARE(q.rawBytes(2, 33000, &whole), bin.left(33000));  // binary data cut anywhere
        QVERIFY(!whole);
        // The value read afterwards is still whole.
        QCOMPARE(q.value(1).toString(), memo);
        q.next();
        QVERIFY(!q.atEnd());
        // Row 4 has NULLs: the head is empty and counts as whole.
        QCOMPARE(q.rawBytes(1, 10, &whole), QByteArray());
        QVERIFY(whole);
        t.rollback();
    }

    // Server messages reach the caller whole; a wrong parameter count is refused before the server.
    void errorsCarryTheServerMessage() {
        auto c = connect();
        Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("w"));
        Query q(t);
        q.setSql(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
        try {
            q.open();
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(e.message()));
            // Firebird reports an unknown table with SQL code -204.
            QCOMPARE(e.sqlCode(), -204);
        }
        q.setSql(QStringLiteral("INSERT INTO T (ID, TXT) VALUES (?, ?)"));
        // 21 characters into VARCHAR(20) fail on the server with a truncation message.
        q.setParams({3, QString(21, QLatin1Char('x'))});
        try {
            q.exec();
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("truncation")), qPrintable(e.message()));
        }
        // One value for two placeholders is refused by Query itself.
        q.setParams({3});
        QVERIFY_THROWS_EXCEPTION(Error, q.exec());
        q.setSql(QStringLiteral("INSERT INTO T (ID) VALUES (?)"));
        // A non-numeric string for the integer ID also throws Error.
        q.setParams({QStringLiteral("abc")});
        QVERIFY_THROWS_EXCEPTION(Error, q.exec());
        t.rollback();
    }

    void connectingToAMissingDatabaseFails() {
        Connection c;
        c.setDatabaseName(db->name() + QStringLiteral(".missing"));
        c.setUser(db->user());
        c.setPassword(db->password());
        // The failed open leaves the connection closed.
        QVERIFY_THROWS_EXCEPTION(Error, c.open());
        QVERIFY(!c.isOpen());
    }

    // Read committed with record versions: a second connection sees a commit at
    // once, and under "no wait" a lock conflict is an immediate error.
    void readCommittedNoWait() {
        auto a = connect();
        // Two connections give two independent transactions, so visibility and locking between
        // them can be tested.
        auto b = connect();
        Transaction ta(*a, Isolation::ReadCommitted, QStringLiteral("a"));
        Transaction tb(*b, Isolation::ReadCommitted, QStringLiteral("b"));
        Query qa(ta), qb(tb);
        qb.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM T WHERE ID = 10"));
        qb.open();
        QCOMPARE(qb.value(QStringLiteral("N")).toInt(), 0);
        qa.setSql(QStringLiteral("INSERT INTO T (ID, TXT) VALUES (10, 'x')"));
        qa.exec();
        ta.commit();
        // Reopening qb runs the count again; read committed sees ta's commit, so 0 becomes 1.
        qb.open();
        QCOMPARE(qb.value(QStringLiteral("N")).toInt(), 1);

        qa.setSql(QStringLiteral("UPDATE T SET TXT = 'a' WHERE ID = 10"));
        // ta now holds an uncommitted update on row 10, and tb's update of the same row must fail
        // at once rather than wait.
        qa.exec();
        qb.setSql(QStringLiteral("UPDATE T SET TXT = 'b' WHERE ID = 10"));
        try {
            qb.exec();
            QFAIL("no lock conflict");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("lock conflict"), Qt::CaseInsensitive) ||
                         e.message().contains(QStringLiteral("deadlock"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        // Rolling back both releases the lock; row 10 keeps its committed 'x'.
        tb.rollback();
        ta.rollback();
    }

    // A query walks its rows; committing the transaction closes it; the
    // transaction starts on first use; a transaction left open at close commits.
    void cursorsAndTransactionLifecycle() {
        auto c = connect();
        {
            Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("w"));
            Query q(t);
            // No statement has run yet, so the transaction has not started.
            QVERIFY(!t.active());
            q.setSql(QStringLiteral("INSERT INTO T (ID) VALUES (?)"));
            for (int id : {20, 21, 22}) {
                q.setParams({id});
                q.exec();
            }
            QVERIFY(t.active());
            q.setSql(QStringLiteral("SELECT ID FROM T WHERE ID BETWEEN 20 AND 29 ORDER BY ID"));
            q.open();
            QList<int> ids;
            while (!q.atEnd()) {
                ids << q.value(0).toInt();
                q.next();
            }
            QCOMPARE(ids, (QList<int>{20, 21, 22}));
            // The query is reopened just before the commit, so the check below proves that commit
            // closes an open query.
            q.open();
            t.commit();
            QVERIFY(!q.isOpen());
            q.setSql(QStringLiteral("INSERT INTO T (ID) VALUES (23)"));
            // This exec starts the transaction again after its commit.
            q.exec();
            // Closing commits row 23, and rows 20 to 22 were committed above, so a fresh snapshot
            // on another connection counts row 23.
            c->close();  // default action: commit
        }
        auto d = connect();
        Transaction t(*d, Isolation::Snapshot, QStringLiteral("r"));
        Query q(t);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 23"));
        q.open();
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // Generator values are permanent whatever happens to the transaction.
    void generatorsSurviveRollback() {
        auto c = connect();
        Transaction ddl(*c, Isolation::ReadCommitted, QStringLiteral("ddl"));
        Query q(ddl);
        q.setSql(QStringLiteral("CREATE GENERATOR G_TEST"));
        q.exec();
        // The generator is committed before use, so the rollbacks below cannot remove it.
        ddl.commit();
        Transaction t(*c, Isolation::ReadCommitted, QStringLiteral("w"));
        Query g(t);
        g.setSql(QStringLiteral("SELECT GEN_ID(G_TEST, 1) AS CODIGO FROM RDB$DATABASE"));
        g.open();
        // The alias CODIGO is matched in lower case too.
        qlonglong first = g.value(QStringLiteral("codigo")).toLongLong();
        t.rollback();
        // The rollback does not undo the increment, so this GEN_ID yields first + 1; reopening
        // restarts the transaction.
        g.open();
        QCOMPARE(g.value(QStringLiteral("CODIGO")).toLongLong(), first + 1);
        t.rollback();
    }
};

VELTRA_TEST_MAIN(TestFbDatabase)
#include "tst_fbdatabase.moc"
