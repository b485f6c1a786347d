// The event log: defaults, quote replacement, a row visible to another
// workstation as soon as it is written, and the warning on failure.

#include <QtTest>

#include "core/DataAccess.h"
#include "core/EventLog.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "support/TestSupport.h"

using namespace core;

// Checks that LogEvent writes each event into EVENTOS_LOG so that a second connection reads the
// row at once, leaves the data module's eventLogTransaction inactive, and keeps event rows when
// the screens' work is rolled back. With an empty session the row gets company "1" and user
// "OWNER", and each single quote becomes "|". rowsSeenElsewhere does the reading through a fresh
// connection. The pointers set in initTestCase serve both tests, and the rows of the first test
// are still there when the second one reads the last row.
class TestEventLog : public QObject {
    Q_OBJECT

    testing::Installation inst;
    testing::TestDatabase* db = nullptr;
    testing::ProgramFolder* folder = nullptr;
    DataModule* dm = nullptr;

    // What another workstation sees in the table.
    QList<QStringList> rowsSeenElsewhere() {
        // Opens a separate connection with the test database's credentials, so the read cannot see
        // anything still pending in the program's own transactions.
        platform::db::Connection c;
        c.setDatabaseName(db->name());
        c.setUser(db->user());
        c.setPassword(db->password());
        c.open();
        platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("other"));
        platform::db::Query q(t);
        q.setSql(QStringLiteral(
            "SELECT EMPRESA, USUARIO, TELA, OPERACAO, CONTEUDO, DATA FROM EVENTOS_LOG ORDER BY SEQUENCIA"));
        q.open();
        QList<QStringList> out;
        for (; !q.atEnd(); q.next())
            out << QStringList{q.value(0).toString(),
                               q.value(1).toString(),
                               q.value(2).toString(),
                               q.value(3).toString(),
                               q.value(4).toString(),
                               q.value(5).toDateTime().isValid() ? QStringLiteral("data") : QString()};
        t.commit();
        return out;
    }

private slots:
    void initTestCase() {
        inst.open(QStringLiteral("events"));
        db = &inst.db();
        folder = &inst.folder();
        dm = &inst.dm();
    }
    void cleanupTestCase() { inst.close(); }

    void rowsAreWrittenAndSeenAtOnce() {
        platform::dialogs::Recorder rec;
        // With the session cleared, the row gets the defaults "1" and "OWNER".
        sessionUser().clear();
        LogEvent(QStringLiteral("Login"), QStringLiteral("AUTENTI'CANDO"),
                 QStringLiteral("d'Ávila  -  51 3333"));
        sessionUser().company = QStringLiteral("7");
        sessionUser().login = QStringLiteral("maria");
        LogEvent(QString(), QStringLiteral("CONSULTA"), QString());
        // Nothing of this program's work is pending; another workstation sees both rows.
        QCOMPARE(rowsSeenElsewhere(),
                 (QList<QStringList>{
                     {"1", "OWNER", "Login", "AUTENTI|CANDO", "d|Ávila  -  51 3333", "data"},
                     {"7", "maria", "", "CONSULTA", "", "data"},
                 }));
        QVERIFY(!dm->eventLogTransaction.active());
        QVERIFY(rec.messages().isEmpty());
        // A rollback of the screens' work never removes event rows.
        SetWorkTransaction(true);
        LogEvent(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"));
        RollbackWork();
        // Three rows: the two above plus X, which stays after the rollback.
        QCOMPARE(rowsSeenElsewhere().size(), 3);
        sessionUser().clear();
    }

    // A failed insert shows the database's message and the statement; the caller goes on.
    void failureShowsAWarning() {
        platform::dialogs::Recorder rec;
        // A 200-character screen name makes the insert fail with a truncation message.
        LogEvent(QString(200, QLatin1Char('T')), QStringLiteral("OP"), QStringLiteral("c"));
        QCOMPARE(rec.messages().size(), 1);
        const platform::dialogs::Request w = rec.messages()[0];
        QCOMPARE(w.icon, platform::dialogs::Icon::Warning);
        QVERIFY2(w.text.contains(QStringLiteral("truncation")), qPrintable(w.text));
        QVERIFY(w.text.contains(QStringLiteral("\nINSERT INTO EVENTOS_LOG")));
        QVERIFY(!dm->eventLogTransaction.active());
        // The next call works and shows no further box, so the failed insert left nothing behind.
        LogEvent(QStringLiteral("depois"), QStringLiteral("OP"), QStringLiteral("ok"));
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(rowsSeenElsewhere().last().value(2), QStringLiteral("depois"));
    }
};

VELTRA_TEST_MAIN(TestEventLog)
#include "tst_eventlog.moc"
