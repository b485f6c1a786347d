// The main window's keep-alive: one untraced statement per interval on the
// data module's connection, logged in or not, watched from the server's
// monitoring tables; and the offer to connect again when the connection was
// lost, from the keep-alive and from a user action.

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/LoginDialog.h"
#include "platform/access/AccessControl.h"
#include "platform/secrets/Secrets.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using namespace core;
using platform::dialogs::Icon;
using platform::dialogs::Request;

namespace {

const QString kReconnected = QStringLiteral("A conexão com o banco de dados foi restabelecida.");
const QString kIdent = QStringLiteral("SELECT IDENT_CLIENTE FROM IDENT_CLIENTE");
constexpr int kShortInterval = 200;

// What the server shows of one attachment.
struct Activity {
    qlonglong sequentialReads = -1;
    int transactions = -1;         // running now
    int keepAliveStatements = -1;  // statements of the keep-alive still allocated
};

// Answers as the Recorder does; while the question to connect again is open,
// runs what the test gives.
class QuestionRecorder : public platform::dialogs::Recorder {
public:
    std::function<void()> whileAsked;
    // Runs what the test gives when the first box of any kind is asked.
    std::function<void()> atFirstBox;
    platform::dialogs::Reply handle(const Request& request) override {
        if (atFirstBox) {
            auto run = std::move(atFirstBox);
            atFirstBox = nullptr;
            run();
        }
        if (request.text == ReconnectQuestion() && whileAsked) {
            auto run = std::move(whileAsked);
            whileAsked = nullptr;
            run();
        }
        return Recorder::handle(request);
    }
};

}  // namespace

class TestKeepAlive : public QObject {
    Q_OBJECT

    testing::Installation inst;
    framework::ScreenRegistry screens;
    std::unique_ptr<shell::MainWindow> w;
    // A second attachment, as the server's administrator uses one.
    platform::db::Connection admin;

    QTimer* timer() const { return w->keepAliveTimer(); }
    platform::access::AccessControl& ac() { return *w->accessControl(); }

    qlonglong programAttachment() {
        Lookup look;
        OpenQuery(Query3, QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"));
        return FieldValue(Query3, QStringLiteral("ID")).toLongLong();
    }

    Activity activity(qlonglong attachment) {
        platform::db::Transaction t(admin, platform::db::Isolation::ReadCommitted, QStringLiteral("monitor"));
        platform::db::ReadGuard look(t);
        platform::db::Query q(t);
        q.setSql(QStringLiteral(
            "SELECT R.MON$RECORD_SEQ_READS AS READS, "
            "(SELECT COUNT(*) FROM MON$TRANSACTIONS T WHERE T.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID) "
            "AS TRANSACTIONS, "
            "(SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID "
            "AND S.MON$SQL_TEXT CONTAINING 'CURRENT_TIMESTAMP') AS STATEMENTS "
            "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
            "WHERE A.MON$ATTACHMENT_ID = ?"));
        q.setParams({attachment});
        q.open();
        if (q.atEnd()) return {};
        return {q.value(QStringLiteral("READS")).toLongLong(),
                q.value(QStringLiteral("TRANSACTIONS")).toInt(),
                q.value(QStringLiteral("STATEMENTS")).toInt()};
    }

    // Ends the data module's attachment from the second one, as a restart of
    // the server ends every client's.
    void dropConnection() {
        const qlonglong id = programAttachment();
        platform::db::Transaction t(admin, platform::db::Isolation::ReadCommitted, QStringLiteral("corte"));
        platform::db::TransactionGuard tx(t);
        platform::db::Query q(t);
        q.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"));
        q.setParams({id});
        QCOMPARE(q.exec(), 1L);
        tx.commit();
        QVERIFY(ConnectionLost());
    }

    // Lets the keep-alive run n times at the short interval and stops it
    // after the n-th run. Returns how many runs left it running again (-1
    // when it did not run n times).
    int runIntervals(int n) {
        int finished = 0;
        int restarted = 0;
        // A run ends off the window's thread; the window says when it has.
        const auto c = connect(w.get(), &shell::MainWindow::keepAliveFinished, this, [&] {
            if (timer()->isActive()) ++restarted;
            if (++finished == n) timer()->stop();
        });
        timer()->start(kShortInterval);
        const bool ran = QTest::qWaitFor([&] { return finished == n; }, 30000);
        disconnect(c);
        return ran ? restarted : -1;
    }

    // The data module's connection made again, directly or through a relay.
    void connectThrough(const QString& databaseName) {
        inst.dm().connect(databaseName, inst.db().user(), inst.db().password());
    }

    int traceSize() { return int(inst.folder().traceLines().size()); }
    // Trace lines written since `from`, without the window's activation lines.
    QStringList traceSince(int from) {
        QStringList out;
        for (const QString& line : inst.folder().traceLines().mid(from))
            if (testing::traceText(line) != QLatin1String("FormActivate")) out << testing::traceText(line);
        return out;
    }

    QStringList sharedStatements() {
        QStringList out;
        for (SharedQuery q : {Query1, Query2, Query3, QPesq, QProcura}) out << inst.dm().query(q).sql();
        return out;
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        inst.open(QStringLiteral("vivo"));
        inst.folder().writeInitialAdmin();
        testing::registerAllScreens(screens);
        w = std::make_unique<shell::MainWindow>(screens);
        // Running from the window's creation, every ten minutes.
        QCOMPARE(w->findChild<QTimer*>(QStringLiteral("TimerVivo")), timer());
        QVERIFY(timer()->isActive());
        QCOMPARE(timer()->interval(), 600000);
        w->attachDataModule(inst.dm());
        try {
            ac().prepareDatabase();
        } catch (const platform::db::Error& e) {
            QFAIL(qPrintable(e.message()));
        }
        {
            platform::dialogs::Recorder quiet;
            w->show();
        }
        admin.setDatabaseName(inst.db().name());
        admin.setUser(inst.db().user());
        admin.setPassword(inst.db().password());
        admin.open();
    }
    void cleanupTestCase() {
        w.reset();
        admin.close();
        inst.close();
    }

    // Before anybody logs in, each interval runs one statement that reads
    // RDB$DATABASE once, in a transaction that ends with it; the statement is
    // freed, the shared queries and the work transaction stay as they were,
    // and nothing reaches the trace log or the screen.
    void oneStatementPerIntervalBeforeLogin() {
        QVERIFY(!ac().loggedIn());
        platform::dialogs::Recorder rec;
        const qlonglong id = programAttachment();
        const QStringList shared = sharedStatements();
        const int traced = traceSize();
        // The first statement may read the table's description.
        QCOMPARE(runIntervals(1), 1);
        const Activity before = activity(id);
        QVERIFY(before.sequentialReads >= 0);
        QCOMPARE(runIntervals(5), 5);
        const Activity after = activity(id);
        QCOMPARE(after.sequentialReads - before.sequentialReads, 5LL);
        QCOMPARE(after.transactions, 0);
        QCOMPARE(after.keepAliveStatements, 0);
        QCOMPARE(sharedStatements(), shared);
        QVERIFY(!inst.dm().workTransaction.active());
        QVERIFY(!inst.dm().sideTransaction.active());
        QCOMPARE(traceSince(traced), QStringList());
        QVERIFY(rec.requests.isEmpty());
    }

    // The connection ends (the server restarted); the keep-alive meets it:
    // one plain box with the offer to connect again (no raw error box before
    // it), the loss traced once. Answered No, the keep-alive stays stopped
    // and nothing more appears.
    void lostConnectionAnsweredNo() {
        {
            Lookup look;  // Query1 holds a statement of the attachment that goes
            OpenQuery(Query1, kIdent);
        }
        dropConnection();
        platform::dialogs::Recorder rec;
        rec.answer(platform::dialogs::No);
        const int traced = traceSize();
        QCOMPARE(runIntervals(1), 0);
        const QList<Request> boxes = rec.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, ReconnectQuestion());
        QCOMPARE(boxes[0].icon, Icon::Question);
        QCOMPARE(boxes[0].buttons, platform::dialogs::Yes | platform::dialogs::No);
        const QStringList lines = traceSince(traced);
        QCOMPARE(lines.count(QStringLiteral("Conexão com o banco de dados perdida")), 1);
        QCOMPARE(lines.count(QStringLiteral("Nova conexão recusada pelo usuário")), 1);
        for (const QString& line : lines)
            QVERIFY2(!line.contains(QLatin1String("CURRENT_TIMESTAMP")), qPrintable(line));
        QVERIFY(!timer()->isActive());
        // Declined, the keep-alive stays stopped. Had anything still queued
        // started it again, its timeout would fall due before a timer of twice
        // its interval started now, and timers fire in the order they fall due.
        QSignalSpy ran(timer(), &QTimer::timeout);
        bool later = false;
        QTimer::singleShot(2 * kShortInterval, this, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(ran.size(), 0);
        QCOMPARE(rec.requests.size(), 1);
        QVERIFY(!timer()->isActive());
        QVERIFY(ConnectionLost());
    }

    // The keep-alive, started again on the still lost connection, asks again;
    // Yes attaches again: the user is told, the statements the old attachment
    // had prepared are gone (the shared query runs its statement again), and
    // the keep-alive goes on with one statement per interval.
    void lostConnectionAnsweredYes() {
        platform::dialogs::Recorder rec;
        QCOMPARE(runIntervals(1), 1);
        QCOMPARE(rec.messageTexts(), (QStringList{ReconnectQuestion(), kReconnected}));
        QVERIFY(!ConnectionLost());
        const int traced = traceSize();
        {
            Lookup look;
            OpenQuery(Query1, kIdent);
            QCOMPARE(FieldText(Query1, QStringLiteral("IDENT_CLIENTE")), QStringLiteral("OPLEM / DURVENT"));
        }
        QVERIFY(traceSince(traced).contains(kIdent));
        const qlonglong id = programAttachment();
        QCOMPARE(runIntervals(1), 1);
        const Activity before = activity(id);
        QCOMPARE(runIntervals(3), 3);
        const Activity after = activity(id);
        QCOMPARE(after.sequentialReads - before.sequentialReads, 3LL);
        QCOMPARE(after.transactions, 0);
        QCOMPARE(rec.messages().size(), 2);
    }

    // Logged in, a screen meets the lost connection before the keep-alive
    // does: the same question, and nothing else (no error report; the
    // keep-alive, due meanwhile, waits for the answer; a second offer is not
    // made). Yes: the keep-alive runs again and the screen, opened again,
    // reads its values without a box.
    void aScreenMeetingTheLostConnectionOffersToConnectAgain() {
        {
            platform::dialogs::Recorder rec;
            rec.onModal = testing::answerLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial"));
            ac().showLogin();
            QVERIFY(ac().loggedIn());
            w->reminderTimer()->stop();
        }
        timer()->stop();
        dropConnection();
        QuestionRecorder rec;
        int keptAliveWhileAsked = -1;
        bool secondOffer = true;
        qsizetype boxesWhileAsked = -1;
        rec.whileAsked = [&] {
            keptAliveWhileAsked = runIntervals(1);
            secondOffer = OfferReconnect(w.get());
            boxesWhileAsked = rec.requests.size();
        };
        w->action(QStringLiteral("mnuConfiguracao"))->trigger();
        QApplication::processEvents();
        QWidget* parameters = w->childScreen(QStringLiteral("TfrmCadastroParametro"));
        QVERIFY(parameters);
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(rec.messageTexts(), (QStringList{ReconnectQuestion(), kReconnected}));
        QCOMPARE(keptAliveWhileAsked, 1);
        QVERIFY(!secondOffer);
        QCOMPARE(boxesWhileAsked, 0);  // the question is the first box
        QVERIFY(timer()->isActive());

        testing::clickButton(parameters, "Cancelar");
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmCadastroParametro")));
        rec.clear();
        w->action(QStringLiteral("mnuConfiguracao"))->trigger();
        QApplication::processEvents();
        QVERIFY(w->childScreen(QStringLiteral("TfrmCadastroParametro")));
        QVERIFY2(rec.requests.isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
        QVERIFY(rec.modals.isEmpty());
    }

    // A change held by its guard when the connection is made again cannot go
    // on in the new attachment (what it did went with the old one): its
    // statements and its commit fail, and once it has ended changes work again.
    void aChangeRunningAtTheReconnectDoesNotGoOn() {
        timer()->stop();
        const QString insert =
            QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, VALOR) VALUES (?, ?, 'S')");
        const QString count =
            QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETROS WHERE CHAVE STARTING 'VIVO_'");
        platform::dialogs::Recorder rec;
        bool statementRefused = false;
        bool commitRefused = false;
        {
            WorkTransaction tx;
            ExecStatement(insert, {900001, QStringLiteral("VIVO_ANTES")});
            dropConnection();
            QVERIFY(OfferReconnect(w.get()));
            try {
                ExecStatement(insert, {900002, QStringLiteral("VIVO_DEPOIS")});
            } catch (const platform::db::Error&) {
                statementRefused = true;
            }
            try {
                tx.commit();
            } catch (const platform::db::Error&) {
                commitRefused = true;
            }
        }
        QVERIFY(statementRefused);
        QVERIFY(commitRefused);
        QCOMPARE(testing::scalar(count), QStringLiteral("0"));
        testing::exec(insert, {900003, QStringLiteral("VIVO_NOVA")});
        QCOMPARE(testing::scalar(count), QStringLiteral("1"));
        QCOMPARE(rec.messageTexts(), (QStringList{ReconnectQuestion(), kReconnected}));
    }

    // The server stopped and started again, between the program and the
    // server (a relay that cuts every connection and refuses new ones, then
    // lets them through again; the server itself is not touched): the
    // keep-alive finds the connection lost, the offer is accepted, and the
    // next statement works.
    void serverStoppedThenConnectedAgain() {
        if (!inst.db().target().server) QSKIP("the embedded engine has no server to stop");
        timer()->stop();
        testing::TcpRelay relay(inst.db().target().host, 3050);
        QVERIFY(relay.ok());
        connectThrough(relay.databaseName(inst.db()));
        QVERIFY(!ConnectionLost());
        QVERIFY(relay.command("down"));
        QVERIFY(relay.command("up"));
        platform::dialogs::Recorder rec;
        QCOMPARE(runIntervals(1), 1);
        QCOMPARE(rec.messageTexts(), (QStringList{ReconnectQuestion(), kReconnected}));
        {
            Lookup look;
            OpenQuery(Query1, kIdent);
            QCOMPARE(FieldText(Query1, QStringLiteral("IDENT_CLIENTE")), QStringLiteral("OPLEM / DURVENT"));
        }
        connectThrough(inst.db().name());
    }

    // Behind a network that takes the traffic and never answers, the
    // keep-alive does not freeze the window: its events go on being handled
    // while it waits, and once the response time has passed the user is told
    // that the server does not answer, with the offer to connect again.
    // "Sim" while the server is still silent: told in plain words that it did
    // not answer, with the offer to try again ("Não"). Once the network
    // answers again, the next user action offers to connect again, and "Sim"
    // connects.
    void silentServerIsToldWithoutFreezingTheWindow() {
        if (!inst.db().target().server) QSKIP("the embedded engine has no network to lose");
        timer()->stop();
        testing::TcpRelay relay(inst.db().target().host, 3050);
        QVERIFY(relay.ok());
        connectThrough(relay.databaseName(inst.db()));
        inst.dm().setResponseDeadlineMs(1500);
        const auto restoreDeadline = qScopeGuard([this] { inst.dm().setResponseDeadlineMs(0); });
        QVERIFY(relay.command("freeze"));

        // Ticks of the window's thread while the keep-alive waits for the server.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        int ticksWhenTold = -1;
        QElapsedTimer waited;
        qint64 waitedWhenTold = -1;
        QuestionRecorder rec;
        rec.answer(platform::dialogs::Yes);  // connect again: the server is still silent
        rec.answer(platform::dialogs::No);   // and do not try again
        rec.atFirstBox = [&] {
            ticksWhenTold = ticks;
            waitedWhenTold = waited.elapsed();
        };
        waited.start();
        QCOMPARE(runIntervals(1), 0);
        ticker.stop();
        const QStringList boxes = rec.messageTexts();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0], NoAnswerQuestion(2));
        QVERIFY2(
            boxes[1].startsWith(QStringLiteral("Não foi possível conectar novamente ao banco de dados: o "
                                               "servidor do banco de dados não respondeu a tempo.")),
            qPrintable(boxes[1]));
        QVERIFY(boxes[1].endsWith(QStringLiteral("Deseja tentar novamente?")));
        // Told once the response time had passed, the window handling its
        // events all along (a tick every 50 ms; a frozen window has none).
        QVERIFY2(waitedWhenTold >= 1500, qPrintable(QString::number(waitedWhenTold)));
        QVERIFY2(ticksWhenTold >= 10, qPrintable(QString::number(ticksWhenTold)));
        QVERIFY(!timer()->isActive());
        for (const QString& line : traceSince(0)) QVERIFY(!line.contains(QLatin1String("CURRENT_TIMESTAMP")));

        // The network answers again; a user action meets the closed connection at once and offers.
        QVERIFY(relay.command("thaw"));
        // Back in the event loop between two user actions.
        QCoreApplication::processEvents();
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        bool failed = false;
        try {
            Lookup look;
            OpenQuery(Query1, kIdent);
        } catch (const platform::db::Error& e) {
            failed = true;
            QVERIFY(HandleLostConnection(w.get(), QStringLiteral("teste"), e));
        }
        QVERIFY(failed);
        QCOMPARE(rec.messageTexts(), (QStringList{ReconnectQuestion(), kReconnected}));
        QVERIFY(timer()->isActive());
        timer()->stop();
        {
            Lookup look;
            OpenQuery(Query1, kIdent);
            QCOMPARE(FieldText(Query1, QStringLiteral("IDENT_CLIENTE")), QStringLiteral("OPLEM / DURVENT"));
        }
        // The relay goes; the data module works on the server directly again.
        connectThrough(inst.db().name());
    }
};

VELTRA_TEST_MAIN(TestKeepAlive)
#include "tst_keepalive.moc"
