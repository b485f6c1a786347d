// No transaction stays open between user actions, and an error that no
// screen catches is shown without ending the program. Driven through the real
// main window, login, about box and user-control windows, embedded and on the
// server; the server's monitoring tables tell what it still counts as running.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <stdexcept>

#include "core/Application.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/LoginDialog.h"
#include "platform/access/AccessControl.h"
#include "platform/access/AccessWindows.h"
#include "platform/secrets/Secrets.h"
#include "shell/AboutDialog.h"
#include "shell/MainWindow.h"
#include "shell/UpdateHistoryDialog.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "support/Transactions.h"

using namespace core;
using testing::exec;
using testing::scalar;

// Each slot drives one real main window over one installation, so state left by one slot, such as
// the logged-in user, a changed password or a dropped connection, carries over to the slots after
// it.
class TestTransactions : public QObject {
    Q_OBJECT

    testing::Installation inst;
    // Points into inst and is set in initTestCase; it stays null until then, like dm.
    testing::ProgramFolder* folder = nullptr;
    DataModule* dm = nullptr;
    framework::ScreenRegistry screens;
    std::unique_ptr<shell::MainWindow> w;
    // The server's id of the program's own connection. It narrows serverTransactions to that
    // connection, and lostConnectionGivesAMessage cuts exactly this connection. It stays 0 until
    // initTestCase reads it.
    qlonglong attachment = 0;

    // Dereferences the window's access control, so it is only usable after initTestCase has made
    // w.
    platform::access::AccessControl& ac() { return *w->accessControl(); }

    // Nothing is left running: neither in our layer nor as the server sees it.
    void verifyNothingRuns(const char* step) {
        // Both layers are checked: ours lists what the data layer still holds, and the server
        // count catches a transaction the layer has already forgotten but the server has not.
        const QStringList ours = testing::activeTransactions(*dm);
        if (!ours.isEmpty()) QFAIL(qPrintable(QStringLiteral("%1: %2").arg(step, ours.join(", "))));
        // Only transactions of our attachment count, so other connections to the same server do
        // not fail the step.
        const int server = testing::serverTransactions(inst.db(), attachment);
        if (server != 0)
            QFAIL(qPrintable(QStringLiteral("%1: %2 transaction(s) on the server").arg(step).arg(server)));
    }

    // Fills the login window and clicks Confirmar (nothing runs while it waits).
    std::function<void(QDialog*)> loginAs(const QString& user, const QString& password) {
        // User and password are captured by value because the returned handler runs later, once
        // for every modal window. Windows that are not the login window are let through untouched.
        return [this, user, password](QDialog* d) {
            auto* l = qobject_cast<LoginDialog*>(d);
            if (!l) return;
            // Checked before typing, so a transaction held open while the login window waits fails
            // here with the window's own step name.
            verifyNothingRuns("login window");
            l->EditLogin->setText(user);
            l->EditSenha->setText(password);
            // Takes the first company of the list.
            l->empresa->setCurrentIndex(0);
            QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
        };
    }

private slots:
    void initTestCase() {
        // Without server settings the whole test case is skipped before anything is opened.
        VELTRA_REQUIRE_SERVER_CONFIG();
        inst.open(QStringLiteral("tx"));
        folder = &inst.folder();
        dm = &inst.dm();
        // The initial administrator must exist before the window and the access control are
        // prepared, because the login step signs in as ADMIN with "inicial".
        folder->writeInitialAdmin();
        // Screens are registered before the window is built, since the window is built from the
        // registry.
        testing::registerAllScreens(screens);
        w = std::make_unique<shell::MainWindow>(screens);
        w->attachDataModule(*dm);
        // The database is prepared only after the data module is attached, because the access
        // control reaches the database through the window.
        ac().prepareDatabase();
        // The attachment is read after preparation. A value above 0 shows that the server reported
        // our connection.
        attachment = testing::attachmentId(*dm);
        QVERIFY(attachment > 0);
    }
    void cleanupTestCase() {
        // The window goes first, so it lets go of the access control and the data module before
        // the installation closes.
        w.reset();
        inst.close();
    }

    // The steps of a session, each checked for what it leaves running, also
    // while its modal windows are open.
    void nothingStaysOpenBetweenUserActions() {
        // The recorder takes the modal windows and message boxes; whatever is set in onModal runs
        // for each modal window as it opens.
        platform::dialogs::Recorder rec;
        struct Step {
            const char* name;
            std::function<void()> run;
        };
        // The steps depend on their order: the users window needs the ADMIN login, the password
        // change moves ADMIN from "inicial" to "nova" (checked after the loop), and the last step
        // ends with maria logged in.
        const Step steps[] = {
            {"show step", [&] { w->show(); }},
            {"login",
             [&] {
                 rec.onModal = loginAs(QStringLiteral("ADMIN"), QStringLiteral("inicial"));
                 ac().showLogin();
                 QVERIFY(ac().loggedIn());
             }},
            {"about box",
             [&] {
                 // Counts the about box and the window that btAtualizacoes opens from inside it;
                 // together they make the 2 checked below.
                 int seen = 0;
                 rec.onModal = [&](QDialog* d) {
                     ++seen;
                     verifyNothingRuns(qPrintable(d->objectName()));
                     if (qobject_cast<shell::AboutDialog*>(d)) {
                         testing::clickButton(d, "btAtualizacoes");
                         testing::clickButton(d, "btFechar");
                     }
                 };
                 w->action(QStringLiteral("mnuSobre"))->trigger();
                 QCOMPARE(seen, 2);
             }},
            {"users window",
             [&] {
                 QStringList opened;
                 rec.onModal = [&](QDialog* d) {
                     opened << d->objectName();
                     verifyNothingRuns(qPrintable(d->objectName()));
                     // The rights window lists only users that exist. Incluir first opens the user
                     // edit window, handled in the branch below, which adds maria. Her row is then
                     // made current before Permissões opens the rights window for her.
                     if (auto* users = qobject_cast<platform::access::UsersWindow*>(d)) {
                         testing::clickButton(users, "btIncluir");
                         for (int r = 0; r < users->table()->rowCount(); ++r)
                             if (users->table()->item(r, 0)->text() == QLatin1String("maria"))
                                 users->table()->setCurrentCell(r, 0);
                         testing::clickButton(users, "btPermissoes");
                         testing::clickButton(users, "btFechar");
                     } else if (auto* e = qobject_cast<platform::access::UserEditDialog*>(d)) {
                         e->nameEdit->setText(QStringLiteral("Maria"));
                         e->loginEdit->setText(QStringLiteral("maria"));
                         e->passwordEdit->setText(QStringLiteral("m1"));
                         e->confirmEdit->setText(QStringLiteral("m1"));
                         testing::clickButton(e, "btConfirmar");
                     } else if (auto* r = qobject_cast<platform::access::RightsWindow*>(d)) {
                         // setChecked returns false when the list has no item with that name,
                         // which would leave the grant unsaved.
                         QVERIFY(r->setChecked(QStringLiteral("mnuSobre"), true));
                         testing::clickButton(r, "btGravar");
                     }
                 };
                 w->action(QStringLiteral("mnuUsuarios"))->trigger();
                 // The order shows the windows nested: the list, then the new user's window, then
                 // the rights of the selected user.
                 QCOMPARE(opened, (QStringList{"frmUsuarios", "frmUsuario", "frmPermissoes"}));
                 // The rights window must have written the grant for maria to the database, not
                 // only ticked it on screen.
                 QCOMPARE(scalar(QStringLiteral(
                              "SELECT COUNT(*) FROM UCCADPERM P JOIN UCCADUSER U ON U.IDUSER = P.IDUSER "
                              "WHERE U.LOGIN = 'maria' AND P.OBJNAME = 'mnuSobre'")),
                          QStringLiteral("1"));
             }},
            {"change password",
             [&] {
                 rec.onModal = [&](QDialog* d) {
                     auto* cp = qobject_cast<platform::access::ChangePasswordWindow*>(d);
                     QVERIFY(cp);
                     cp->currentEdit->setText(QStringLiteral("inicial"));
                     cp->newEdit->setText(QStringLiteral("nova"));
                     cp->confirmEdit->setText(QStringLiteral("nova"));
                     testing::clickButton(cp, "btConfirmar");
                 };
                 // The handler above fails the step unless the first modal window to open is the
                 // change-password window.
                 w->action(QStringLiteral("mnuTrocaSenha"))->trigger();
             }},
            {"logoff and login",
             [&] {
                 rec.onModal = loginAs(QStringLiteral("maria"), QStringLiteral("m1"));
                 // Logging off opens the login window again, where maria signs in with the
                 // password set in the users step.
                 QTest::mouseClick(w->toolButton(QStringLiteral("botao_logof")), Qt::LeftButton);
                 QCOMPARE(ac().currentUser().login, QStringLiteral("maria"));
             }},
        };
        // A QVERIFY inside a step returns only from its lambda. currentTestFailed is therefore
        // read afterwards to stop the run with the step's name. onModal is cleared so a leftover
        // handler cannot act on the next step's windows.
        for (const Step& s : steps) {
            s.run();
            rec.onModal = nullptr;
            if (QTest::currentTestFailed()) QFAIL(s.name);
            verifyNothingRuns(s.name);
            // QFAIL inside verifyNothingRuns returns only from that helper, so the loop has to
            // stop on its own.
            if (QTest::currentTestFailed()) return;
        }
        // The password-change step left ADMIN with "nova", so this login check must succeed.
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("nova")));
        verifyNothingRuns("login check");
    }

    // A handler that lets an error escape: the error box (through the dialog
    // layer), the trace line, the change undone, and the program goes on.
    void uncaughtErrorsAreShown() {
        // Each case is a click handler that lets its error escape, together with the text its
        // error box must contain.
        struct Case {
            const char* name;
            std::function<void()> slot;
            QString expected;  // part of the message
        };
        const Case cases[] = {
            {"database error in a change",
             [] {
                 // The guarded case: the second statement fails before commit, so the SIGLA change
                 // must be undone when the guard is left by the exception.
                 WorkTransaction tx;
                 ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = 'ERR' WHERE COD_EMPRESA = 1"));
                 ExecStatement(QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1"));
                 tx.commit();
             },
             QStringLiteral("TABELA_QUE_NAO_EXISTE")},
            {"unguarded change",
             [] {
                 // The unguarded case: the transaction is started by a call, not by an object. A
                 // failure before CommitWork must still leave the change undone and nothing
                 // running.
                 SetWorkTransaction(true);
                 ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = 'ERR' WHERE COD_EMPRESA = 1"));
                 OpenQuery(Query1, QStringLiteral("SELECT COLUNA_INEXISTENTE FROM EMPRESAS"));
                 CommitWork();
             },
             QStringLiteral("COLUNA_INEXISTENTE")},
            {"other failure", [] { throw std::runtime_error("falha inesperada"); },
             QStringLiteral("falha inesperada")},
        };
        // Kept so that each case can show its UPDATE to 'ERR' was rolled back; the check above
        // shows the value was not already 'ERR'.
        const QString before = scalar(QStringLiteral("SELECT SIGLA FROM EMPRESAS WHERE COD_EMPRESA = 1"));
        QVERIFY(before != QLatin1String("ERR"));
        for (const Case& c : cases) {
            // The trace is cleared for each case, so the trace check only finds lines written by
            // this case's click.
            folder->clearTrace();
            QWidget screen;
            auto* lay = new QVBoxLayout(&screen);
            auto* failing = new QPushButton(QStringLiteral("Gravar"), &screen);
            auto* other = new QPushButton(QStringLiteral("Outro"), &screen);
            lay->addWidget(failing);
            lay->addWidget(other);
            int otherClicks = 0;
            // The screen is the context object, and the error escapes from the slot into the event
            // loop. The second button then shows that the program still handles clicks.
            QObject::connect(failing, &QPushButton::clicked, &screen, c.slot);
            QObject::connect(other, &QPushButton::clicked, &screen, [&] { ++otherClicks; });
            screen.show();
            // Made after the screen is built, so its messages are only what this one click
            // produced; exactly one error box is required.
            platform::dialogs::Recorder rec;
            QTest::mouseClick(failing, Qt::LeftButton);
            const QList<platform::dialogs::Request> boxes = rec.messages();
            QVERIFY2(boxes.size() == 1, c.name);
            QCOMPARE(boxes[0].icon, platform::dialogs::Icon::Error);
            QVERIFY2(boxes[0].text.contains(c.expected), qPrintable(boxes[0].text));
            // The message is traced (its first line; statements are traced apart).
            const QString first = boxes[0].text.section(QLatin1Char('\n'), 0, 0).trimmed();
            bool traced = false;
            for (const QString& l : folder->traceLines())
                traced = traced || testing::traceText(l).startsWith(first);
            QVERIFY2(traced, c.name);
            QVERIFY2(testing::activeTransactions(*dm).isEmpty(), c.name);
            QCOMPARE(scalar(QStringLiteral("SELECT SIGLA FROM EMPRESAS WHERE COD_EMPRESA = 1")), before);
            // A second click on the same screen still works and the screen stays visible, which
            // shows the error did not end the program.
            QTest::mouseClick(other, Qt::LeftButton);
            QCOMPARE(otherClicks, 1);
            QVERIFY(screen.isVisible());
        }
    }

    // The connection is cut off under the program: clicks that read the
    // database give the lost-connection question each (declined here), also
    // from a screen that catches the error itself, and the program goes on.
    void lostConnectionGivesAMessage() {
        platform::dialogs::Recorder rec;
        QWidget screen;
        auto* lay = new QVBoxLayout(&screen);
        auto* read = new QPushButton(QStringLiteral("Ler"), &screen);
        lay->addWidget(read);
        QString read1;
        QObject::connect(read, &QPushButton::clicked, &screen, [&] {
            Lookup look;
            OpenQuery(Query1, QStringLiteral("SELECT IDENT_CLIENTE FROM IDENT_CLIENTE"));
            read1 = FieldText(Query1, QStringLiteral("IDENT_CLIENTE"));
        });
        screen.show();
        QTest::mouseClick(read, Qt::LeftButton);
        // Before the connection is cut, the read works and no message is shown.
        QCOMPARE(read1, QStringLiteral("OPLEM / DURVENT"));
        QVERIFY(rec.messages().isEmpty());

        // The server drops the program's own connection, found by the id read in initTestCase.
        testing::dropAttachment(inst.db(), attachment);
        // An answer is set before each click that will fail, so each reconnection question is
        // declined; every failing click must add exactly one message.
        rec.answer(platform::dialogs::No);
        QTest::mouseClick(read, Qt::LeftButton);
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Question);
        QCOMPARE(rec.messages()[0].text, ReconnectQuestion());
        // A screen that catches the error itself: the same question.
        shell::AboutDialog about(w.get());
        about.show();
        rec.answer(platform::dialogs::No);
        QTest::mouseClick(about.btAtualizacoes, Qt::LeftButton);
        QCOMPARE(rec.messages().size(), 2);
        QCOMPARE(rec.messages()[1].text, ReconnectQuestion());
        rec.answer(platform::dialogs::No);
        QTest::mouseClick(read, Qt::LeftButton);
        QCOMPARE(rec.messages().size(), 3);
        QCOMPARE(rec.messages()[2].text, ReconnectQuestion());
        QVERIFY(w->isVisible());

        // Connected again, the same click reads.
        try {
            dm->connection.close();
        } catch (const platform::db::Error&) {
        }
        dm->connection.open();
        read1.clear();
        QTest::mouseClick(read, Qt::LeftButton);
        QCOMPARE(read1, QStringLiteral("OPLEM / DURVENT"));
        // The read after reconnecting adds no message to the three already recorded.
        QCOMPARE(rec.messages().size(), 3);
    }
};

// The application object is made before the test object, and the test object sits in its own scope
// so it is destroyed, window included, before finish receives the result.
int main(int argc, char** argv) {
    core::Application app(argc, argv);
    int rc = 0;
    {
        TestTransactions tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    testing::finish(rc);
    return rc;
}

#include "tst_transactions.moc"
