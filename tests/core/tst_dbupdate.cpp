// Database update scripts and the splash that runs them.

#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbUpdate.h"
#include "core/SplashScreen.h"
#include "core/TraceLog.h"
#include "support/TestSupport.h"
#include "support/Transactions.h"

#include <thread>

using namespace core;
using testing::exec;

// All tests share one Installation opened once as "update". db, folder and dm point into it and
// stay valid from initTestCase to cleanupTestCase. Each test sets the VERSAO_BANCO row with TIPO 1
// for itself, and some tests rely on the row that an earlier test leaves behind.
class TestDbUpdate : public QObject {
    Q_OBJECT

    testing::Installation inst;
    testing::TestDatabase* db = nullptr;
    testing::ProgramFolder* folder = nullptr;
    DataModule* dm = nullptr;

    // Runs in its own work transaction and commits at once, so AtualizaBanco and helper processes
    // see the new version.
    void setVersion(const QVariant& v) {
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE VERSAO_BANCO SET VALOR = ? WHERE TIPO = 1"), {v});
        CommitWork();
    }
    // Reads through the shared Query1, so any query open in a caller is replaced.
    QString version() {
        OpenQuery(Query1, QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1"));
        return FieldText(Query1, QStringLiteral("VALOR"));
    }
    // Writes QDX/VELTRANOSIUM_n.QDX byte for byte. Truncate replaces a script left from an earlier
    // run, and the bytes keep whatever encoding the test gives them.
    void script(int n, const QByteArray& content) {
        QDir().mkpath(folder->file(QStringLiteral("QDX")));
        QFile f(folder->file(QStringLiteral("QDX/VELTRANOSIUM_%1.QDX").arg(n)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // Counts rows in the server's relations table for the name. Names are passed upper case, as
    // unquoted CREATE TABLE stores them.
    bool tableExists(const QString& t) {
        OpenQuery(Query1,
                  QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {t});
        return FieldText(Query1, QStringLiteral("N")) == QLatin1String("1");
    }
    // The helper's command line is the database name, user, password and folder path, plus an
    // optional mode such as "hold-report" or "lock".
    QStringList helperArgs(const QString& mode = QString()) {
        QStringList a{db->name(), db->user(), db->password(), folder->path()};
        if (!mode.isEmpty()) a << mode;
        return a;
    }
    // Keeps the trace lines that start with "Processando arquivo". For each it takes the text
    // after the first ": [", drops its final character and keeps only the file name, so the result
    // lists the scripts run in trace order.
    QStringList processed() {
        QStringList out;
        for (const QString& l : folder->traceLines())
            if (testing::traceText(l).startsWith(QStringLiteral("Processando arquivo")))
                out << QFileInfo(testing::traceText(l).section(QStringLiteral(": ["), 1).chopped(1))
                           .fileName();
        return out;
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        inst.open(QStringLiteral("update"));
        db = &inst.db();
        folder = &inst.folder();
        dm = &inst.dm();
    }
    void cleanupTestCase() { inst.close(); }
    // Clearing the scripts and the trace before each test means processed() and the trace checks
    // see only that test's own work.
    void init() {
        QDir(folder->file(QStringLiteral("QDX"))).removeRecursively();
        folder->clearTrace();
    }

    // Scripts run in order, each once; a gap stops the run.
    void versionsRunInOrderUpToAGap() {
        // Version N means script N is the next one to run, and each script raises the version by
        // one. Here scripts 12 and 13 run and leave 14. No script 14 exists, so 15 never runs.
        setVersion(QStringLiteral("12"));
        script(12, "CREATE TABLE T12 (X INTEGER)\r\n");
        // The # line is skipped, so T12 gets exactly one row.
        script(13, "# a comment\r\nINSERT INTO T12 VALUES (13)\r\n");
        script(15, "CREATE TABLE T15 (X INTEGER)\r\n");
        platform::dialogs::Recorder rec;
        AtualizaBanco(systemName());
        QCOMPARE(version(), QStringLiteral("14"));
        QVERIFY(tableExists(QStringLiteral("T12")));
        QVERIFY(!tableExists(QStringLiteral("T15")));
        OpenQuery(Query1, QStringLiteral("SELECT COUNT(*) AS N FROM T12"));
        QCOMPARE(FieldText(Query1, QStringLiteral("N")), QStringLiteral("1"));
        QCOMPARE(processed(),
                 (QStringList{QStringLiteral("VELTRANOSIUM_12.QDX"), QStringLiteral("VELTRANOSIUM_13.QDX")}));
        QVERIFY(rec.requests.isEmpty());
        // A later start finds nothing left.
        folder->clearTrace();
        AtualizaBanco(systemName());
        QCOMPARE(version(), QStringLiteral("14"));
        QVERIFY(processed().isEmpty());
    }

    // A script with only comment lines still counts: version 20 becomes 21, and no comment line is
    // traced.
    void commentsOnlyScriptRaisesTheVersion() {
        setVersion(QStringLiteral("20"));
        script(20, "# nada a fazer\n# mesmo\n");
        AtualizaBanco(systemName());
        QCOMPARE(version(), QStringLiteral("21"));
        for (const QString& l : folder->traceLines())
            QVERIFY2(!testing::traceText(l).startsWith(QStringLiteral("#")), qPrintable(l));
    }

    // A rejected line (an empty one too) gives the error report and the run goes on.
    void rejectedLinesAreReported() {
        setVersion(QStringLiteral("30"));
        // Of the four lines, the empty one and the insert into a missing table are rejected. Each
        // gives one frmLogErro modal, and the other two lines still run.
        script(30,
               "CREATE TABLE T30 (X VARCHAR(20))\n\nINSERT INTO NAO_EXISTE VALUES (1)\nINSERT INTO T30 "
               "VALUES ('A\xe7\xe3o')\n");
        platform::dialogs::Recorder rec;
        AtualizaBanco(systemName());
        QCOMPARE(version(), QStringLiteral("31"));
        QCOMPARE(rec.modals, (QStringList{QStringLiteral("frmLogErro"), QStringLiteral("frmLogErro")}));
        QCOMPARE(rec.messages().size(), 2);
        OpenQuery(Query1, QStringLiteral("SELECT X FROM T30"));
        QCOMPARE(FieldText(Query1, QStringLiteral("X")), QStringLiteral("Ação"));  // Windows-1252 script
        QStringList texts;
        for (const QString& l : folder->traceLines()) texts << testing::traceText(l);
        QVERIFY(texts.contains(QString()));  // the empty statement, traced as sent
        QVERIFY(texts.contains(QStringLiteral("INSERT INTO NAO_EXISTE VALUES (1)")));
    }

    void noScriptsFolder() {
        // init removed the QDX folder, so the version stays as it was.
        setVersion(QStringLiteral("40"));
        AtualizaBanco(systemName());
        QCOMPARE(version(), QStringLiteral("40"));
    }

    void aVersionThatIsNoNumberStopsTheStart() {
        // A version that is not a number and a missing row both throw UpdateError. The row is then
        // inserted again with 50, which the next test expects to find.
        setVersion(QStringLiteral("x1"));
        QVERIFY_THROWS_EXCEPTION(UpdateError, AtualizaBanco(systemName()));
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("DELETE FROM VERSAO_BANCO WHERE TIPO = 1"));
        CommitWork();
        QVERIFY_THROWS_EXCEPTION(UpdateError, AtualizaBanco(systemName()));
        SetWorkTransaction(true);
        ExecStatement(
            QStringLiteral("INSERT INTO VERSAO_BANCO (TIPO, DESCRICAO, VALOR) VALUES (1, 'V', '50')"));
        CommitWork();
    }

    // The splash: labels, trace lines, the hold.
    void splashShowsTheVersions() {
        // The splash's update runs script 50, so the label must show 51.
        setVersion(QStringLiteral("50"));
        script(50, "CREATE TABLE T50 (X INTEGER)\n");
        folder->clearTrace();
        SplashScreen splash;
        // The hold defaults to 4000 ms. Setting it to 0 keeps the test from sitting through it.
        QCOMPARE(splash.holdMs(), 4000);
        splash.setHoldMs(0);
        splash.show();
        QCOMPARE(splash.frameGeometry().center(),
                 QGuiApplication::primaryScreen()->availableGeometry().center());
        // FormShow runs the update, and the labels reflect the version read after it.
        splash.FormShow();
        QCOMPARE(splash.sistema->text(), QStringLiteral("VELTRANOSIUM"));
        QCOMPARE(splash.descr_sistema->text(), QStringLiteral("MARDEVOLO"));
        QCOMPARE(splash.versao->text(), QStringLiteral("Data do Executável  ") +
                                            executableDate().date().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(splash.versao_banco->text(), QStringLiteral("Versão do Banco de Dados  51"));
        QCOMPARE(splash.versao_sistema->text(), QStringLiteral("Versão do Sistema  ") + VersionString());
        // shortDateFormat equals the fixed format used on the versao label, so both show dates
        // alike.
        QCOMPARE(shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        splash.FormClose();
        QVERIFY(!splash.isVisible());
        QStringList texts;
        for (const QString& l : folder->traceLines()) texts << testing::traceText(l);
        QCOMPARE(texts.first(), QStringLiteral("Entrando no Splash.."));
        QVERIFY(texts.contains(traceValueText(QStringLiteral("Versao Banco"), QStringLiteral("51"))));
        QCOMPARE(texts.last(), QStringLiteral("Saindo no Splash.."));

        // A missing version row stops the update: start-up ends with the error.
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE VERSAO_BANCO SET TIPO = 9 WHERE TIPO = 1"));
        CommitWork();
        SplashScreen other;
        other.setHoldMs(0);
        QVERIFY_THROWS_EXCEPTION(UpdateError, other.FormShow());
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE VERSAO_BANCO SET TIPO = 1 WHERE TIPO = 9"));
        CommitWork();
    }

    // Two workstations starting at the same moment run each script once.
    void twoWorkstationsRunEachScriptOnce() {
        // CONTAGEM records one row per statement run, so a script run twice would show 120 rows
        // instead of 60.
        if (!db->target().server) QSKIP("an embedded database is held by one process at a time");
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("CREATE TABLE CONTAGEM (SCRIPT INTEGER, LINHA INTEGER)"));
        CommitWork();
        setVersion(QStringLiteral("60"));
        // Each of scripts 60 to 63 starts with a slow loop and then has 60 inserts.
        for (int n = 60; n < 64; ++n) {
            // A slow statement first keeps both workstations inside the run at the same time.
            QByteArray s =
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400000) DO I = I + 1; END\n";
            for (int i = 0; i < 60; ++i)
                s += "INSERT INTO CONTAGEM VALUES (" + QByteArray::number(n) + ", " + QByteArray::number(i) +
                     ")\n";
            script(n, s);
        }
        dm->close();
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < 2; ++i) {
            procs.push_back(std::make_unique<QProcess>());
            procs.back()->start(QStringLiteral(UPDATE_HELPER),
                                {db->name(), db->user(), db->password(), folder->path()});
        }
        for (auto& p : procs) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
        }
        dm->connect(db->name(), db->user(), db->password());
        QCOMPARE(version(), QStringLiteral("64"));
        OpenQuery(Query1, QStringLiteral(
                              "SELECT SCRIPT, COUNT(*) AS N FROM CONTAGEM GROUP BY SCRIPT ORDER BY SCRIPT"));
        QStringList counts;
        for (; !AtEnd(Query1); NextRow(Query1))
            counts << FieldText(Query1, QStringLiteral("SCRIPT")) + QLatin1Char('=') +
                          FieldText(Query1, QStringLiteral("N"));
        // Each script counted exactly once and the version raised past all four show that the two
        // processes split the work and did not repeat it.
        QCOMPARE(counts, (QStringList{"60=60", "61=60", "62=60", "63=60"}));
    }

    // The splash's label when the version cannot be read after the update:
    // the row went while the error report of a rejected line was open.
    void unreadableVersionShowsZero() {
        setVersion(QStringLiteral("90"));
        script(90, "INSERT INTO NAO_EXISTE VALUES (1)\n");
        folder->clearTrace();
        platform::dialogs::Recorder rec;
        // onModal runs while the error report for the rejected line is open. It hides the row
        // through exec's own session, so reading the version after the update fails.
        rec.onModal = [this](QDialog*) {
            exec(QStringLiteral("UPDATE VERSAO_BANCO SET TIPO = 9 WHERE TIPO = 1"));
        };
        SplashScreen splash;
        splash.setHoldMs(0);
        splash.show();
        splash.FormShow();
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        // An unreadable version shows as "0 " with a trailing space, on the label and in the
        // trace.
        QCOMPARE(splash.versao_banco->text(), QStringLiteral("Versão do Banco de Dados  0 "));
        QStringList texts;
        for (const QString& l : folder->traceLines()) texts << testing::traceText(l);
        QVERIFY(texts.contains(traceValueText(QStringLiteral("Versao Banco"), QStringLiteral("0 "))));
        exec(QStringLiteral("UPDATE VERSAO_BANCO SET TIPO = 1 WHERE TIPO = 9"));
        // After the row is moved back it shows 91, so the raise from script 90 reached that row.
        QCOMPARE(version(), QStringLiteral("91"));
    }

    // Release notes of any length: the shipped script turns the notes of an
    // earlier database into a text blob, keeping the notes it holds.
    void releaseNotesOfAnyLength() {
        // Recreates the table with DESCRICAO as VARCHAR(4000), the earlier form, holding one
        // accented note that the script must keep.
        exec(QStringLiteral("DROP TABLE VERSAO_ATUALIZACAO"));
        exec(
            QStringLiteral("CREATE TABLE VERSAO_ATUALIZACAO (ID INTEGER NOT NULL, SISTEMA VARCHAR(50), "
                           "VERSAO VARCHAR(30), DATA DATE, DESCRICAO VARCHAR(4000), "
                           "CONSTRAINT PK_VERSAO_ATUALIZACAO PRIMARY KEY (ID))"));
        const QString older = QStringLiteral("nota antiga com acentuação");
        const QString insertSql = QStringLiteral(
            "INSERT INTO VERSAO_ATUALIZACAO (ID, SISTEMA, VERSAO, DATA, DESCRICAO) VALUES (?, ?, ?, ?, ?)");
        exec(insertSql,
             {1, QStringLiteral("VELTRANOSIUM"), QStringLiteral("2024.1"), QDate(2024, 1, 10), older});
        QString longNote;
        // Builds a note of at least 9000 characters, longer than the earlier column allows.
        for (int i = 0; longNote.size() < 9000; ++i) longNote += QStringLiteral("Alteração %1; ").arg(i);
        // The earlier form refuses it.
        SetWorkTransaction(true);
        QVERIFY_THROWS_EXCEPTION(
            platform::db::Error,
            ExecStatement(insertSql, {2, QStringLiteral("VELTRANOSIUM"), QStringLiteral("2024.2"),
                                      QDate(2024, 2, 1), longNote}));
        RollbackWork();
        SetWorkTransaction(false);

        // Version 1 makes the shipped script 1, copied from QDX_SOURCE_DIR, the one to run;
        // afterwards the version is 2.
        setVersion(QStringLiteral("1"));
        QDir().mkpath(folder->file(QStringLiteral("QDX")));
        QVERIFY(QFile::copy(QStringLiteral(QDX_SOURCE_DIR "/VELTRANOSIUM_1.QDX"),
                            folder->file(QStringLiteral("QDX/VELTRANOSIUM_1.QDX"))));
        platform::dialogs::Recorder rec;
        AtualizaBanco(systemName());
        QVERIFY2(rec.requests.isEmpty(), qPrintable(rec.messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(version(), QStringLiteral("2"));
        exec(insertSql,
             {2, QStringLiteral("VELTRANOSIUM"), QStringLiteral("2024.2"), QDate(2024, 2, 1), longNote});
        OpenQuery(Query1, QStringLiteral("SELECT ID, DESCRICAO FROM VERSAO_ATUALIZACAO ORDER BY ID"));
        QCOMPARE(FieldText(Query1, QStringLiteral("DESCRICAO")), older);
        NextRow(Query1);
        QCOMPARE(FieldText(Query1, QStringLiteral("DESCRICAO")), longNote);
        // Cleared so the rows do not carry over into later tests.
        exec(QStringLiteral("DELETE FROM VERSAO_ATUALIZACAO"));
    }

    // The change histories: each shipped script gives a database of the
    // version before it the table and generator that a new database has.
    void historyJoinsAnEarlierDatabase_data() {
        QTest::addColumn<int>("script");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("recordColumn");
        QTest::newRow("work plan") << 2 << "AUD_PLANO_TRABALHO"
                                   << "S_AUD_PLANO_TRABALHO"
                                   << "ID_PLANO_TRABALHO";
        QTest::newRow("projects") << 3 << "AUD_PROJETO"
                                  << "S_AUD_PROJETO"
                                  << "ID_PROJETO";
    }
    void historyJoinsAnEarlierDatabase() {
        QFETCH(int, script);
        QFETCH(QString, table);
        QFETCH(QString, generator);
        QFETCH(QString, recordColumn);
        exec(QStringLiteral("DROP TABLE ") + table);
        exec(QStringLiteral("DROP GENERATOR ") + generator);
        QVERIFY(!tableExists(table));
        setVersion(QString::number(script));
        QDir().mkpath(folder->file(QStringLiteral("QDX")));
        for (int n = 1; n <= script; ++n) {
            const QString f = QStringLiteral("VELTRANOSIUM_%1.QDX").arg(n);
            QVERIFY(QFile::copy(QStringLiteral(QDX_SOURCE_DIR "/") + f,
                                folder->file(QStringLiteral("QDX/") + f)));
        }
        platform::dialogs::Recorder rec;
        AtualizaBanco(systemName());
        QVERIFY2(rec.requests.isEmpty(), qPrintable(rec.messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(version(), QString::number(script + 1));
        QCOMPARE(processed(), QStringList{QStringLiteral("VELTRANOSIUM_%1.QDX").arg(script)});
        QVERIFY(tableExists(table));
        QString longText;
        // More than 9000 characters in VALOR_NOVO confirm that the history column takes text of
        // any length.
        for (int i = 0; longText.size() < 9000; ++i) longText += QStringLiteral("Providência %1; ").arg(i);
        exec(QStringLiteral("INSERT INTO %1 (ID_ALTERACAO, CAMPO, %2, ID_EMPRESA, DATA_ALTERACAO, USUARIO, "
                            "TIPO_ALTERACAO, VALOR_ANTERIOR, VALOR_NOVO) "
                            "VALUES (GEN_ID(%3, 1), ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, ?, ?)")
                 .arg(table, recordColumn, generator),
             {QStringLiteral("TEXTO"), 7, 1, QStringLiteral("OWNER"), QStringLiteral("ALTERAÇÃO"), QString(),
              longText});
        QCOMPARE(testing::scalar(QStringLiteral("SELECT VALOR_NOVO FROM ") + table), longText);
        // Removes the rows and the copied scripts so the next data row starts clean.
        exec(QStringLiteral("DELETE FROM ") + table);
        QDir(folder->file(QStringLiteral("QDX"))).removeRecursively();
    }

    // An error report waits for its user; other workstations must not wait on it.
    void errorReportHoldsNoOtherWorkstation() {
        if (!db->target().server) QSKIP("an embedded database is held by one process at a time");
        setVersion(QStringLiteral("70"));
        script(70, "INSERT INTO NAO_EXISTE VALUES (1)\n");
        dm->close();
        QProcess first;
        // In "hold-report" mode the helper prints REPORT while its error report is open and is
        // released by writing a newline to it.
        first.start(QStringLiteral(UPDATE_HELPER), helperArgs(QStringLiteral("hold-report")));
        QVERIFY(testing::waitForOutput(first, "REPORT", 60000));
        // Started while the first one's report is open, the second finds the work done.
        QProcess second;
        second.start(QStringLiteral(UPDATE_HELPER), helperArgs());
        // The second helper must finish while the first one still holds its report open. If it did
        // not, it is waited for again before the verdict so it is not left running.
        const bool secondFinished = second.waitForFinished(60000);
        first.write("\n");
        first.waitForBytesWritten(5000);
        QVERIFY(first.waitForFinished(60000));
        if (!secondFinished) second.waitForFinished(60000);
        QVERIFY2(secondFinished, "the second workstation waited on the first one's error report");
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.exitCode(), 0);
        dm->connect(db->name(), db->user(), db->password());
        QCOMPARE(version(), QStringLiteral("71"));
    }

    // A workstation that finds another running a script says so on its splash,
    // and goes on when the other is done.
    void waitingWorkstationSaysSo() {
        if (!db->target().server) QSKIP("an embedded database is held by one process at a time");
        setVersion(QStringLiteral("80"));
        script(80, "CREATE TABLE T80 (X INTEGER)\n");
        QProcess holder;
        // In "lock" mode the helper prints LOCKED while it holds the run, and a newline lets it
        // finish.
        holder.start(QStringLiteral(UPDATE_HELPER), helperArgs(QStringLiteral("lock")));
        QVERIFY(testing::waitForOutput(holder, "LOCKED", 60000));
        folder->clearTrace();
        platform::dialogs::Recorder rec;
        SplashScreen splash;
        splash.setHoldMs(0);
        splash.show();
        QString seen;
        QTimer watch;
        watch.setInterval(50);
        // Every 50 ms the handler records the first non-empty situacao text and only then releases
        // the holder. The splash therefore has to show its waiting text before it can go on.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!seen.isEmpty() || splash.situacao->text().isEmpty()) return;
            seen = splash.situacao->text();
            holder.write("\n");  // the other workstation finishes its script
            holder.waitForBytesWritten(5000);
        });
        watch.start();
        splash.FormShow();
        watch.stop();
        QCOMPARE(seen, kWaitingText);
        // After the wait the text is cleared, the update runs script 80, and the waiting text is
        // traced exactly once.
        QCOMPARE(splash.situacao->text(), QString());
        QCOMPARE(splash.versao_banco->text(), QStringLiteral("Versão do Banco de Dados  81"));
        QVERIFY(tableExists(QStringLiteral("T80")));
        QStringList texts;
        for (const QString& l : folder->traceLines()) texts << testing::traceText(l);
        QCOMPARE(texts.count(kWaitingText), 1);
        // It may have ended already while the splash waited.
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(30000));
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(rec.requests.isEmpty());
    }

    // A connection lost while a script runs stops the update at once: the
    // lines after it are neither sent nor reported one by one, and the start
    // ends with the reason.
    void lostConnectionStopsTheUpdate() {
        setVersion(QStringLiteral("90"));
        // A loop long enough to be cut while it runs, followed by a table and a rejected line.
        // After the cut neither of these may reach the database or a report.
        script(90,
               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400000000) DO I = I + 1; END\n"
               "CREATE TABLE T90 (X INTEGER)\n"
               "INSERT INTO NAO_EXISTE VALUES (1)\n");
        // The attachment of dm's own connection is taken before the thread starts, so the other
        // session knows which attachment to end.
        const qlonglong attachment = testing::attachmentId(*dm);
        // Another session ends this one once the server shows the long line running.
        bool cutWhileRunning = false;
        QString cutFailure;
        // The thread waits until the server shows EXECUTE BLOCK running, then drops the
        // attachment. A database error is kept in cutFailure because an exception cannot leave the
        // thread; it is checked after join.
        std::thread cut([this, attachment, &cutWhileRunning, &cutFailure] {
            try {
                cutWhileRunning = testing::waitForRunningStatement(*db, attachment,
                                                                   QStringLiteral("EXECUTE BLOCK"), 120000);
                testing::dropAttachment(*db, attachment);
            } catch (const platform::db::Error& e) {
                cutFailure = e.message();
            }
        });
        platform::dialogs::Recorder rec;
        bool stopped = false;
        try {
            AtualizaBanco(systemName());
        } catch (const UpdateError&) {
            stopped = true;
        }
        cut.join();
        QVERIFY2(cutFailure.isEmpty(), qPrintable(cutFailure));
        QVERIFY(cutWhileRunning);
        QVERIFY(stopped);
        QCOMPARE(rec.modals, QStringList());
        // Closing a connection that the server has already ended may throw, so the error is
        // ignored before reconnecting.
        try {
            dm->close();
        } catch (const platform::db::Error&) {
        }
        dm->connect(db->name(), db->user(), db->password());
        // The version is still 90 and T90 is absent, so nothing of the cut script was kept.
        QCOMPARE(version(), QStringLiteral("90"));
        QVERIFY(!tableExists(QStringLiteral("T90")));
    }
};

VELTRA_TEST_MAIN(TestDbUpdate)
#include "tst_dbupdate.moc"
