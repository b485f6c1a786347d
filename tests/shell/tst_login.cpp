// Login, logoff and the user control, driven through the real windows of the
// main window with a real database.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/LoginDialog.h"
#include "platform/access/AccessControl.h"
#include "platform/access/AccessWindows.h"
#include "platform/secrets/Secrets.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using namespace core;
using testing::exec;
using testing::scalar;

// Drives login, logoff, rights and user maintenance through the main window's access control
// against one database kept open for the whole run. The slots run in declaration order and share
// what earlier ones left: who is logged in, the users and profile created, the reminder timer. So
// most slots start by logging off, logging in or creating their own user.
class TestLogin : public QObject {
    Q_OBJECT

    testing::Installation inst;
    // Points into `inst`; set in initTestCase and valid only while the installation is open.
    testing::ProgramFolder* folder = nullptr;
    // Same lifetime as `folder`: the data module belongs to `inst`.
    DataModule* dm = nullptr;
    framework::ScreenRegistry screens;
    // Held by pointer so cleanupTestCase can destroy the window before the installation it uses is
    // closed.
    std::unique_ptr<shell::MainWindow> w;

    // Rows in the event log; tests take a count before and after, so a refused login must leave it
    // equal and an accepted one must add exactly two.
    int events() { return scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG")).toInt(); }
    platform::access::AccessControl& ac() { return *w->accessControl(); }
    // Rows in the users table, profiles included; compared with the users window's row count and
    // checked unchanged after each refusal.
    int userRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")).toInt(); }

    // A user of the test's own (created when missing), with a known password;
    // logged in when asked. 0 when that fails.
    int ownUser(const QString& login, const QString& password, bool privileged, bool logIn) {
        // Found by exact login. When that gives 0 the user is created. An existing user keeps its
        // stored password and privilege, so `password` and `privileged` only matter the first
        // time. A later call with another password fails the login and returns 0.
        int id = scalar(QStringLiteral("SELECT IDUSER FROM UCCADUSER WHERE LOGIN = ?"), {login}).toInt();
        if (id == 0) {
            platform::access::User u;
            u.name = login;
            u.login = login;
            u.privileged = privileged;
            // The `false` saves a user rather than a profile (rightsOfAProfile passes `true` for a
            // profile); the id returned is what callers get.
            id = ac().saveUser(u, false, password);
        }
        // A refused login turns into 0, which is why callers check `ownUser(...) > 0`.
        if (logIn && !ac().checkLogin(login, password)) return 0;
        return id;
    }
    // Nobody logged in afterwards; the login window of the logoff is left unanswered.
    void logoffQuietly() {
        // While this recorder exists, the login window that logoff shows is recorded and closed
        // unanswered, so the call returns with nobody logged in.
        platform::dialogs::Recorder away;
        ac().logoff();
    }

    // Shows the login window, fills it in and confirms; the dialog layer keeps
    // the window from waiting.
    bool login(const QString& user, const QString& password, int companyIndex = 0) {
        // The recorder hands each modal dialog to `onModal`. answerLogin fills login, password and
        // the company at `companyIndex`, then confirms.
        platform::dialogs::Recorder rec;
        rec.onModal = testing::answerLogin(user, password, companyIndex);
        ac().showLogin();
        // The result comes from the access control's state, not from the dialog, so a dialog that
        // closed without a login counts as false.
        return ac().loggedIn();
    }

private slots:
    void initTestCase() {
        inst.open(QStringLiteral("login"));
        folder = &inst.folder();
        dm = &inst.dm();
        folder->writeInitialAdmin();
        testing::registerAllScreens(screens);
        w = std::make_unique<shell::MainWindow>(screens);
        w->attachDataModule(*dm);
        // A second company with code 2. refusedLogin expects two entries in the company list.
        // acceptedLogin picks index 1 to see this name cut to 40 characters in the status bar and
        // code 2 in the session.
        exec(QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, TELEFONE1) "
                            "VALUES (2, ?, ?, ?)"),
             {QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES DO ESTADO"),
              QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES COMERCIAIS E EMPRESARIAIS DO RS"),
              QStringLiteral("51 3000-1000")});
        try {
            // Creates the user-control tables and the initial user from the settings written
            // above; any database error fails the whole case with the server's message.
            ac().prepareDatabase();
        } catch (const platform::db::Error& e) {
            QFAIL(qPrintable(e.message()));
        }
        platform::dialogs::Recorder quiet;
        // Boxes shown while the window appears go to the recorder instead of waiting for a person.
        w->show();
    }
    void cleanupTestCase() {
        // The window goes before the installation closes, since it was attached to the
        // installation's data module.
        w.reset();
        inst.close();
    }

    // The initial user comes from the installation's settings, hashed, with the security items.
    void initialUserFromSettings() {
        // Exactly one row for the initial login, found by exact comparison.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER WHERE LOGIN = 'ADMIN'")),
                 QStringLiteral("1"));
        const QString stored = scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE LOGIN = 'ADMIN'"));
        // The stored value must be a password hash and must not contain the clear password from
        // the settings.
        QVERIFY(platform::secrets::isPasswordHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("inicial")));
        const QSet<QString> rights = ac().menuRightsOf(
            scalar(QStringLiteral("SELECT IDUSER FROM UCCADUSER WHERE LOGIN = 'ADMIN'")).toInt());
        // The initial user gets exactly these three menu rights and no others.
        QCOMPARE(rights, (QSet<QString>{"mnuUsuarios", "mnuPerfilUsuario", "mnuTrocaSenha"}));
        // Running the preparation again must not add a second initial user.
        ac().prepareDatabase();  // a second start creates nothing more
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), QStringLiteral("1"));
    }

    // A refused login changes nothing but the trace log.
    void refusedLogin() {
        // Emptied so that the last trace line checked below is this test's refusal.
        folder->clearTrace();
        const int before = events();
        platform::dialogs::Recorder rec;
        LoginDialog l(ac(), w.get());
        l.show();
        // The login window is centred on the primary screen's available area.
        QCOMPARE(l.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
        // Two companies: the installation's own and the one inserted in initTestCase.
        QCOMPARE(l.empresa->count(), 2);
        QCOMPARE(l.empresa->itemText(0), QStringLiteral("ASSOCIAÇÃO COMERCIAL"));
        l.EditLogin->setText(QStringLiteral("ADMIN"));
        l.EditSenha->setText(QStringLiteral("errada"));
        // A wrong password leaves the window open. It shows one box, traces the same text, writes
        // no event row and leaves the status panels and session company empty.
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        QVERIFY(l.isVisible());
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Login inválido!!!!!")});
        QVERIFY(folder->traceLines().last().endsWith(QStringLiteral("|Login inválido!!!!!")));
        QCOMPARE(events(), before);
        QCOMPARE(w->statusPanel(0)->text(), QString());
        QCOMPARE(w->statusPanel(2)->text(), QString());
        QCOMPARE(core::sessionUser().company, QString());
        // Login names are compared exactly.
        l.EditLogin->setText(QStringLiteral("admin"));
        // The stored login is "ADMIN"; the lower-case form with the right password must not log
        // in.
        l.EditSenha->setText(QStringLiteral("inicial"));
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        // Only the login state is checked here; the message list keeps growing and is read at its
        // last entry below.
        QVERIFY(!ac().loggedIn());
        // No company chosen.
        l.empresa->setCurrentIndex(-1);
        // Index -1 leaves no company chosen; the confirmation must refuse with this box.
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("Você deve informar uma empresa valida!!!!"));
        // Closing the window (Alt+F4) before a login does nothing.
        l.close();
        // Neither close() nor Escape hides the window while nobody is logged in.
        QVERIFY(l.isVisible());
        QTest::keyClick(&l, Qt::Key_Escape);
        QVERIFY(l.isVisible());
    }

    // An accepted login: status bar, company, events, trace lines, the marker once, the reminders timer.
    void acceptedLogin() {
        // The trace is emptied so the marker check at the end sees only this login's lines.
        folder->clearTrace();
        const int before = events();
        QVERIFY(!w->reminderTimer()->isActive());
        // Index 1 chooses the company inserted in initTestCase, code 2.
        QVERIFY(login(QStringLiteral("ADMIN"), QStringLiteral("inicial"), 1));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("ADMIN"));
        // Panel 2 holds the trade name cut to its first 40 characters; the next check pins the
        // length.
        QCOMPARE(w->statusPanel(2)->text(), QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES COMERCIAIS E E"));
        QCOMPARE(w->statusPanel(2)->text().size(), 40);
        QCOMPARE(core::sessionUser().company, QStringLiteral("2"));
        // The login starts the reminder timer with a one-second interval.
        QVERIFY(w->reminderTimer()->isActive());
        QCOMPARE(w->reminderTimer()->interval(), 1000);
        // Two event rows per login. Read newest first by SEQUENCIA, the LOGIN row comes before the
        // AUTENTICANDO row.
        QCOMPARE(events(), before + 2);
        OpenQuery(Query1, QStringLiteral("SELECT EMPRESA, USUARIO, TELA, OPERACAO, CONTEUDO FROM EVENTOS_LOG "
                                         "ORDER BY SEQUENCIA DESC ROWS 2"));
        QCOMPARE(FieldText(Query1, QStringLiteral("OPERACAO")), QStringLiteral("LOGIN"));
        QCOMPARE(FieldText(Query1, QStringLiteral("CONTEUDO")), QStringLiteral("Entrou no Sistema"));
        QCOMPARE(FieldText(Query1, QStringLiteral("EMPRESA")), QStringLiteral("2"));
        QCOMPARE(FieldText(Query1, QStringLiteral("USUARIO")), QStringLiteral("ADMIN"));
        NextRow(Query1);
        QCOMPARE(FieldText(Query1, QStringLiteral("TELA")), QStringLiteral("Login"));
        QCOMPARE(FieldText(Query1, QStringLiteral("OPERACAO")), QStringLiteral("AUTENTICANDO"));
        // The authentication row holds the company's legal name, two spaces, a dash, two spaces
        // and its first telephone.
        QCOMPARE(FieldText(Query1, QStringLiteral("CONTEUDO")),
                 QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES DO ESTADO  -  51 3000-1000"));
        QStringList texts;
        for (const QString& l : folder->traceLines()) texts << testing::traceText(l);
        QVERIFY(texts.contains(
            QStringLiteral("Login AUTENTICANDO FEDERAÇÃO DAS ASSOCIAÇÕES DO ESTADO  -  51 3000-1000")));
        QVERIFY(texts.contains(QStringLiteral("Login (ADMIN) Entrou no Sistema")));
        // The marker row of type 2 reads ATIVO after the login, and its statement appears exactly
        // once in this login's trace.
        QCOMPARE(scalar(QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 2")),
                 QStringLiteral("ATIVO"));
        QCOMPARE(texts.filter(QStringLiteral("VERSAO_BANCO (TIPO, DESCRICAO, VALOR)")).size(), 1);
        // The privileged initial user sees every menu item.
        for (QAction* a : w->menuBar()->actions()) QVERIFY(a->isVisible());
        // Stopped so the reminder screens do not open during later steps.
        w->reminderTimer()->stop();

        // Logoff and a second login: the marker is not written again, and
        // what the screens held for the user who left is gone.
        folder->clearTrace();
        // A value held for a screen; after logoff and a new login it must be empty, proving the
        // session's held values are cleared for the user who left.
        w->session().held.setValue(QStringLiteral("TfrmPlanoTrabalho"), QStringLiteral("status"),
                                   QStringLiteral("3"));
        platform::dialogs::Recorder rec;
        QStringList panelsAtLogin;
        // Runs when the logoff shows the login window. It records the status panels at that
        // moment, while nobody is logged in, then logs in again as the initial user.
        rec.onModal = [&](QDialog* d) {
            if (auto* l = qobject_cast<LoginDialog*>(d)) {
                panelsAtLogin << w->statusPanel(0)->text() << w->statusPanel(2)->text();
                l->EditLogin->setText(QStringLiteral("ADMIN"));
                l->EditSenha->setText(QStringLiteral("inicial"));
                QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
            }
        };
        // The logoff tool button both ends the session and shows the login window; the only modal
        // recorded is that window, named LOG0001.
        QTest::mouseClick(w->toolButton(QStringLiteral("botao_logof")), Qt::LeftButton);
        QVERIFY(ac().loggedIn());
        QCOMPARE(rec.modals, QStringList{QStringLiteral("LOG0001")});
        // While nobody is logged in, the status bar names neither login nor company.
        QCOMPARE(panelsAtLogin, (QStringList{QString(), QString()}));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("ADMIN"));
        QVERIFY(
            w->session().held.value(QStringLiteral("TfrmPlanoTrabalho"), QStringLiteral("status")).isEmpty());
        // The second login must not write the marker again: no upsert of VERSAO_BANCO in its
        // trace.
        for (const QString& l : folder->traceLines())
            QVERIFY2(!l.contains(QStringLiteral("UPDATE OR INSERT INTO VERSAO_BANCO")), qPrintable(l));
        // The first row of UCLOG records the logoff at level 0.
        OpenQuery(Query1, QStringLiteral("SELECT MSG, NIVEL FROM UCLOG"));
        QCOMPARE(FieldText(Query1, QStringLiteral("MSG")), QStringLiteral("Efetuado Logoff"));
        QCOMPARE(FieldText(Query1, QStringLiteral("NIVEL")), QStringLiteral("0"));
        // Stopped again for the same reason as after the first login.
        w->reminderTimer()->stop();
    }

    // "Cancelar" ends the program without a question.
    void cancelEndsTheProgram() {
        // Counts the signal the window gives when the login is cancelled.
        QSignalSpy cancelled(w.get(), &shell::MainWindow::loginCancelled);
        platform::dialogs::Recorder rec;
        LoginDialog* l = nullptr;
        // Presses Cancelar on the login window that the logoff shows.
        rec.onModal = [&](QDialog* d) {
            l = qobject_cast<LoginDialog*>(d);
            QTest::mouseClick(l->btCancelar, Qt::LeftButton);
        };
        ac().logoff();
        // One cancellation, and no box asking for confirmation before it.
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(rec.messages().isEmpty());
        QVERIFY(!ac().loggedIn());
    }

    // The recorder that the environment can turn on (VELTRA_DIALOG_RECORD,
    // here from code) records the login window but never answers or closes
    // it: the real window waits for the person, who logs in through it, and
    // nobody is logged in until then.
    void theEnvironmentsRecorderAnswersNoLogin() {
        // Starts with nobody logged in, so showLogin below has to show the window.
        logoffQuietly();
        QVERIFY(!ac().loggedIn());
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("dialogs.jsonl"));
        // Turns on the recorder that writes each dialog as a JSON line to the file. The scope
        // guard turns it off with an empty path when the test ends, even after a failed check.
        platform::dialogs::recordToFile(record);
        const auto off = qScopeGuard([] { platform::dialogs::recordToFile(QString()); });
        QSignalSpy ending(w.get(), &shell::MainWindow::loginCancelled);
        bool answered = false;
        bool loggedInWhileShown = true;
        QByteArray recordedWhileShown;
        // The person at the real window.
        QTimer person;
        // Polls every 50 ms from inside the modal loop of the real login window.
        person.setInterval(50);
        connect(&person, &QTimer::timeout, this, [&] {
            // Acts only once the active modal is a visible login window and the record file
            // already holds its LOG0001 line, so the window was recorded before anyone answered.
            auto* l = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            if (answered || !l || !l->isVisible()) return;
            QFile f(record);
            if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains("\"text\":\"LOG0001\"")) return;
            answered = true;
            // Read before the click, to prove nobody was logged in while the window waited.
            loggedInWhileShown = ac().loggedIn();
            // The readAll above consumed the file, so it is read again from the start for the
            // later check.
            f.seek(0);
            recordedWhileShown = f.readAll();
            l->EditLogin->setText(QStringLiteral("ADMIN"));
            l->EditSenha->setText(QStringLiteral("inicial"));
            QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
        });
        person.start();
        // No test waits on a window: one still open after a while is cancelled.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] {
            if (auto* l = qobject_cast<LoginDialog*>(QApplication::activeModalWidget()))
                QTest::mouseClick(l->btCancelar, Qt::LeftButton);
        });
        // After 20 s an open login window is cancelled so showLogin returns. That path would emit
        // loginCancelled and fail the `ending` check.
        guard.start(20000);
        // Blocks in the real window's modal loop; the two timers fire inside it.
        ac().showLogin();
        person.stop();
        guard.stop();
        QVERIFY(answered);
        QVERIFY(!loggedInWhileShown);
        QVERIFY(ac().loggedIn());
        // The person logged in, so no cancellation was signalled.
        QCOMPARE(ending.count(), 0);
        // The record must contain a modal entry, the kind the environment's recorder writes for
        // the login window.
        QVERIFY2(recordedWhileShown.contains("\"kind\":\"modal\""), recordedWhileShown.constData());
        w->reminderTimer()->stop();
    }

    // A login window that closes without a login, whatever closes it (here a
    // test's handler that answers nothing), ends the program as "Cancelar"
    // does: nobody works without logging in.
    void loginClosedWithoutLoginEndsTheProgram() {
        logoffQuietly();
        folder->clearTrace();
        QSignalSpy ending(w.get(), &shell::MainWindow::loginCancelled);
        // With no `onModal`, the recorder closes the login window without answering. showLogin
        // returns with nobody logged in, loginCancelled is emitted once, and the trace ends with
        // the closing message.
        platform::dialogs::Recorder rec;
        ac().showLogin();
        QCOMPARE(rec.modals, QStringList{QStringLiteral("LOG0001")});
        QVERIFY(!ac().loggedIn());
        QCOMPARE(ending.count(), 1);
        QVERIFY(folder->traceLines().last().endsWith(
            QStringLiteral("|Login não realizado: o sistema será encerrado")));
    }

    // Rights: a profile without "Excluir" on the status screen; menu items not granted are hidden.
    void rightsOfAProfile() {
        // Logged in as the initial user, who may create profiles and users.
        QVERIFY(login(QStringLiteral("ADMIN"), QStringLiteral("inicial")));
        w->reminderTimer()->stop();
        platform::access::User profile;
        profile.name = QStringLiteral("CONSULTA");
        // `true` saves a profile: a name, no login, no password. Its id links the user below.
        const int profileId = ac().saveUser(profile, true, QString());
        platform::access::User maria;
        maria.name = QStringLiteral("Maria");
        maria.login = QStringLiteral("maria");
        // The user gets its rights through this profile.
        maria.profile = profileId;
        ac().saveUser(maria, false, QStringLiteral("m4ria"));
        // The rights window: the profile may save but not delete on the status screen; one menu item.
        {
            platform::dialogs::Recorder rec;
            // Opens the rights window on the first entry of the profile list. The check of
            // formRightsOf(profileId) below confirms it was the new profile.
            platform::access::RightsWindow rights(ac(), ac().users(true).first(), w.get());
            // Each key must be accepted by setChecked. Screen rights are keyed as screen name, a
            // bar and button name; menu rights by the action's name.
            QVERIFY(rights.setChecked(QStringLiteral("frmCadStatus|Salvar"), true));
            QVERIFY(rights.setChecked(QStringLiteral("mnuPlanoTrabalho"), true));
            rights.show();
            // Saving closes the window.
            testing::clickButton(&rights, "btGravar");
            QVERIFY(!rights.isVisible());
        }
        // Only the screen right is among the profile's form rights; the menu item is kept apart
        // from them.
        QCOMPARE(ac().formRightsOf(profileId), QSet<QString>{QStringLiteral("frmCadStatus|Salvar")});

        {
            platform::dialogs::Recorder away;  // the login window of the logoff is left unanswered
            ac().logoff();
        }
        QVERIFY(!ac().loggedIn());
        // The new user's own login, to see the profile's rights applied to the menu.
        QVERIFY(login(QStringLiteral("maria"), QStringLiteral("m4ria")));
        w->reminderTimer()->stop();
        // The user is not privileged, so the menu depends only on granted rights.
        QVERIFY(!ac().currentUser().privileged);
        // Menu: only the granted item and its parents, and "Sair".
        QVERIFY(w->action(QStringLiteral("mnuPlanoTrabalho"))->isVisible());
        QVERIFY(w->action(QStringLiteral("mnuCadPlano"))->isVisible());
        QVERIFY(w->action(QStringLiteral("mnuCadastros"))->isVisible());
        QVERIFY(!w->action(QStringLiteral("mnuEntidades"))->isVisible());
        QVERIFY(!w->action(QStringLiteral("mnuUsuarios"))->isVisible());
        QVERIFY(!w->action(QStringLiteral("mnuSeguranca"))->isVisible());
        QVERIFY(!w->action(QStringLiteral("mnuRelatorios"))->isVisible());
        QVERIFY(w->action(QStringLiteral("mnuSair"))->isVisible());

        // A status screen opened now shows no "Excluir".
        QWidget screen;
        // A bare widget named as the status screen, holding buttons named as in its right keys;
        // applyFormRights matches on these object names.
        screen.setObjectName(QStringLiteral("frmCadStatus"));
        auto* salvar = new QPushButton(QStringLiteral("Salvar"), &screen);
        salvar->setObjectName(QStringLiteral("Salvar"));
        auto* excluir = new QPushButton(QStringLiteral("Excluir"), &screen);
        excluir->setObjectName(QStringLiteral("Excluir"));
        // Shown first, so that isVisible below reflects what applyFormRights hid.
        screen.show();
        // The registry's permission group for the screen is passed along; its text is pinned
        // below.
        ac().applyFormRights(&screen, screens.permissionGroupOf(QStringLiteral("frmCadStatus")));
        QVERIFY(salvar->isVisible());
        QVERIFY(!excluir->isVisible());
        QCOMPARE(screens.permissionGroupOf(QStringLiteral("frmCadStatus")),
                 QStringLiteral("Cadastro de Status"));
    }

    // Enter moves from field to field; on a focused button it presses the button.
    void enterMovesToTheNextField() {
        // Logged off so the keyboard login below is the one that logs in; the user is created
        // without logging in.
        logoffQuietly();
        ownUser(QStringLiteral("teclado"), QStringLiteral("t3cla"), false, false);
        platform::dialogs::Recorder rec;
        LoginDialog l(ac(), w.get());
        l.show();
        // The dialog must be the active window for focus and key events to reach it; each QTRY
        // waits for focus to move.
        QApplication::setActiveWindow(&l);
        l.EditLogin->setFocus();
        QTRY_VERIFY(l.EditLogin->hasFocus());
        QTest::keyClicks(l.EditLogin, QStringLiteral("teclado"));
        // Return in the login field and keypad Enter in the password field each move focus on.
        // Return in the company list moves to the confirm button.
        QTest::keyClick(l.EditLogin, Qt::Key_Return);
        QTRY_VERIFY(l.EditSenha->hasFocus());
        QTest::keyClicks(l.EditSenha, QStringLiteral("t3cla"));
        QTest::keyClick(l.EditSenha, Qt::Key_Enter);
        QTRY_VERIFY(l.empresa->hasFocus());
        QTest::keyClick(l.empresa, Qt::Key_Return);
        QTRY_VERIFY(l.btConfirmar->hasFocus());
        // Moving through the fields by Enter does not log in; only Return on the focused button
        // does.
        QVERIFY(!ac().loggedIn());
        QTest::keyClick(l.btConfirmar, Qt::Key_Return);
        QVERIFY(ac().loggedIn());
        QCOMPARE(ac().currentUser().login, QStringLiteral("teclado"));
        QVERIFY(!l.isVisible());
        // A login by keyboard shows no box.
        QVERIFY(rec.messages().isEmpty());
        logoffQuietly();
    }

    // A login name longer than the column belongs to nobody: the usual refusal, no database error.
    void loginNameLongerThanTheColumn_data() {
        // The login column holds 15 characters. One row fits exactly, one is one over, one is far
        // over.
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("accepted");
        // Exactly the login created by the test function, so it must be accepted.
        QTest::newRow("15 characters, the column's size") << QStringLiteral("usuario_quinze1") << true;
        QTest::newRow("16 characters") << QStringLiteral("usuario_quinze1X") << false;
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('u')) << false;
    }
    void loginNameLongerThanTheColumn() {
        QFETCH(QString, login);
        QFETCH(bool, accepted);
        logoffQuietly();
        // Created on the first row; later rows find it and only check the login.
        QVERIFY(ownUser(QStringLiteral("usuario_quinze1"), QStringLiteral("s3nha"), false, false) > 0);
        folder->clearTrace();
        platform::dialogs::Recorder rec;
        LoginDialog l(ac(), w.get());
        l.show();
        l.EditLogin->setText(login);
        l.EditSenha->setText(QStringLiteral("s3nha"));
        // Longer names must get the same refusal box and trace line as a wrong password, and the
        // window stays open.
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        QCOMPARE(ac().loggedIn(), accepted);
        if (accepted) {
            QVERIFY(rec.messages().isEmpty());
            // An accepted row logs off so the next row starts with nobody logged in.
            logoffQuietly();
            return;
        }
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Login inválido!!!!!")});
        QVERIFY(folder->traceLines().last().endsWith(QStringLiteral("|Login inválido!!!!!")));
        QVERIFY(l.isVisible());
    }

    // A password an earlier installation stored in clear logs in once and is then stored hashed.
    void legacyPlainPassword() {
        // Inserts a user with a clear password straight into the table, passing by the hashing of
        // saveUser.
        exec(
            QStringLiteral("INSERT INTO UCCADUSER (IDUSER, NOME, LOGIN, SENHA, PRIVILEGIADO, TIPO, PERFIL) "
                           "VALUES (90, 'Antigo', 'antigo', 'velha', 0, 'U', 0)"));
        // The first login accepts the clear password and rewrites it as a hash. The second login
        // goes through the hash. An empty password is refused.
        QVERIFY(ac().checkLogin(QStringLiteral("antigo"), QStringLiteral("velha")));
        const QString stored = scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE IDUSER = 90"));
        QVERIFY(platform::secrets::isPasswordHash(stored));
        QVERIFY(ac().checkLogin(QStringLiteral("antigo"), QStringLiteral("velha")));
        QVERIFY(!ac().checkLogin(QStringLiteral("antigo"), QString()));
    }

    // Older installations kept passwords in a column too short for the hashes.
    void narrowPasswordColumnIsWidened() {
        // The permission rows are emptied and the users table is rebuilt with a 30-character
        // password column and no rows.
        exec(QStringLiteral("DELETE FROM UCCADPERM"));
        exec(QStringLiteral("DROP TABLE UCCADUSER"));
        exec(
            QStringLiteral("CREATE TABLE UCCADUSER (IDUSER INTEGER NOT NULL, NOME VARCHAR(30), LOGIN "
                           "VARCHAR(15), SENHA VARCHAR(30), "
                           "EMAIL VARCHAR(100), PRIVILEGIADO INTEGER, TIPO CHAR(1), PERFIL INTEGER)"));
        // The preparation must widen the password column and create the initial user again in the
        // empty table.
        ac().prepareDatabase();
        // Reads the column's declared character length from the system tables; 128 is expected
        // after widening.
        OpenQuery(Query1,
                  QStringLiteral(
                      "SELECT F.RDB$CHARACTER_LENGTH AS LEN FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                      "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'UCCADUSER' "
                      "AND RF.RDB$FIELD_NAME = 'SENHA'"));
        QCOMPARE(FieldText(Query1, QStringLiteral("LEN")), QStringLiteral("128"));
        // The initial user, created again from the settings, logs in with its hashed password.
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial")));
    }

    // Users are added and deleted through the component's windows, by their buttons.
    void usersWindow() {
        // A privileged user is logged in. It is the user in use that the last step must refuse to
        // delete.
        QVERIFY(ownUser(QStringLiteral("gestor"), QStringLiteral("g3stor"), true, true) > 0);
        platform::dialogs::Recorder rec;
        platform::access::UsersWindow users(ac(), false, w.get());
        users.show();
        // The window's table lists every row of the users table.
        const int before = users.table()->rowCount();
        QCOMPARE(before, userRows());
        // Adding: the dialog refuses a missing name, a login in use, a mismatched confirmation.
        rec.onModal = [&](QDialog* d) {
            auto* e = qobject_cast<platform::access::UserEditDialog*>(d);
            QVERIFY(e);
            testing::clickButton(e, "btConfirmar");
            e->nameEdit->setText(QStringLiteral("José"));
            e->loginEdit->setText(QStringLiteral("gestor"));
            e->passwordEdit->setText(QStringLiteral("a"));
            e->confirmEdit->setText(QStringLiteral("a"));
            testing::clickButton(e, "btConfirmar");
            e->loginEdit->setText(QStringLiteral("jose"));
            e->confirmEdit->setText(QStringLiteral("b"));
            testing::clickButton(e, "btConfirmar");
            QVERIFY(e->isVisible());
            e->confirmEdit->setText(QStringLiteral("a"));
            testing::clickButton(e, "btConfirmar");
            QVERIFY(!e->isVisible());
        };
        testing::clickButton(&users, "btIncluir");
        // The three refusals come in the order the handler triggered them.
        QCOMPARE(rec.messageTexts(), (QStringList{QStringLiteral("Informe o nome do usuário."),
                                                  QStringLiteral("Já existe um usuário com este login."),
                                                  QStringLiteral("A confirmação não confere com a senha.")}));
        QCOMPARE(users.table()->rowCount(), before + 1);
        QCOMPARE(userRows(), before + 1);
        // The new user logs in with its password, and the user in use is unaffected.
        QVERIFY(ac().checkLogin(QStringLiteral("jose"), QStringLiteral("a")));
        QVERIFY(ac().checkLogin(QStringLiteral("gestor"), QStringLiteral("g3stor")));
        // Deleting asks first; the user in use cannot be deleted.
        auto select = [&](const QString& login) {
            testing::clickRow(users.table(), testing::rowWith(users.table()->model(), 0, login), 0);
            QCOMPARE(users.table()->item(users.table()->currentRow(), 0)->text(), login);
        };
        select(QStringLiteral("jose"));
        rec.clear();
        // No keeps the user; the queued Yes on the second press deletes it from the table and the
        // database.
        rec.answer(platform::dialogs::No);
        testing::clickButton(&users, "btExcluir");
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Deseja excluir este usuário ?")});
        QCOMPARE(users.table()->rowCount(), before + 1);
        rec.answer(platform::dialogs::Yes);
        testing::clickButton(&users, "btExcluir");
        QCOMPARE(users.table()->rowCount(), before);
        QCOMPARE(userRows(), before);
        QVERIFY(!ac().checkLogin(QStringLiteral("jose"), QStringLiteral("a")));
        QVERIFY(ac().checkLogin(QStringLiteral("gestor"), QStringLiteral("g3stor")));
        // The logged-in user cannot be deleted: its refusal is the last box, and both counts stay.
        select(QStringLiteral("gestor"));
        testing::clickButton(&users, "btExcluir");
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("O usuário em uso não pode ser excluído."));
        QCOMPARE(users.table()->rowCount(), before);
        QCOMPARE(userRows(), before);
    }

    // The users and profiles windows refuse, before any statement runs, texts longer than
    // their columns and logins that differ from one in use only in letter case.
    void usersWindowRefuses_data() {
        // `profiles` opens the window on profiles, where only the name is filled in.
        QTest::addColumn<bool>("profiles");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("Novo Usuário");
        // Fifteen characters plus one, one over the column.
        QTest::newRow("login of 16 characters")
            << false << ok << QStringLiteral("login_dezesseis") + QLatin1Char('6') << QString()
            << QStringLiteral("O login pode ter no máximo 15 caracteres.");
        QTest::newRow("login of 10,000 characters")
            << false << ok << QString(10000, QLatin1Char('x')) << QString()
            << QStringLiteral("O login pode ter no máximo 15 caracteres.");
        QTest::newRow("name of 31 characters")
            << false << QString(31, QLatin1Char('n')) << QStringLiteral("novo") << QString()
            << QStringLiteral("O nome do usuário pode ter no máximo 30 caracteres.");
        // 92 letters plus the 9 of the domain part make 101, one over the 100 allowed.
        QTest::newRow("e-mail of 101 characters")
            << false << ok << QStringLiteral("novo")
            << QString(92, QLatin1Char('e')) + QStringLiteral("@x.org.br")
            << QStringLiteral("O e-mail pode ter no máximo 100 caracteres.");
        QTest::newRow("profile name of 31 characters")
            << true << QString(31, QLatin1Char('p')) << QString() << QString()
            << QStringLiteral("O nome do perfil pode ter no máximo 30 caracteres.");
        // "ADMIN" exists; both case variants must be refused as already in use.
        QTest::newRow("login in use, lower case") << false << ok << QStringLiteral("admin") << QString()
                                                  << QStringLiteral("Já existe um usuário com este login.");
        QTest::newRow("login in use, mixed case") << false << ok << QStringLiteral("Admin") << QString()
                                                  << QStringLiteral("Já existe um usuário com este login.");
    }
    void usersWindowRefuses() {
        QFETCH(bool, profiles);
        QFETCH(QString, name);
        QFETCH(QString, login);
        QFETCH(QString, email);
        QFETCH(QString, message);
        // A privileged user is logged in so the window may add, and the initial login must exist
        // for the case rows to clash with.
        QVERIFY(ownUser(QStringLiteral("chefe"), QStringLiteral("ch3fe"), true, true) > 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER WHERE LOGIN = 'ADMIN'")),
                 QStringLiteral("1"));
        const int before = userRows();
        platform::dialogs::Recorder rec;
        platform::access::UsersWindow users(ac(), profiles, w.get());
        users.show();
        bool stillOpen = false;
        // One confirmation per row. It must give exactly the row's box, leave the dialog open and
        // add no row.
        rec.onModal = [&](QDialog* d) {
            auto* e = qobject_cast<platform::access::UserEditDialog*>(d);
            QVERIFY(e);
            e->nameEdit->setText(name);
            // Profiles take only a name; login, e-mail and passwords are filled only for users.
            if (!profiles) {
                e->loginEdit->setText(login);
                e->emailEdit->setText(email);
                e->passwordEdit->setText(QStringLiteral("s"));
                e->confirmEdit->setText(QStringLiteral("s"));
            }
            testing::clickButton(e, "btConfirmar");
            stillOpen = e->isVisible();
        };
        testing::clickButton(&users, "btIncluir");
        QCOMPARE(rec.messageTexts(), QStringList{message});
        QVERIFY(stillOpen);
        QCOMPARE(userRows(), before);
    }

    // The user control itself refuses a login that differs only in letter case
    // from another user's, whoever calls it.
    void caseOnlyDuplicateRefusedByTheUserControl() {
        // The user that the case-only duplicate clashes with.
        QVERIFY(ownUser(QStringLiteral("Duplo"), QStringLiteral("d0plo"), false, false) > 0);
        const int before = userRows();
        platform::access::User u;
        u.name = QStringLiteral("Outro");
        u.login = QStringLiteral("DUPLO");
        bool refused = false;
        try {
            ac().saveUser(u, false, QStringLiteral("0utro"));
        } catch (const platform::db::Error& e) {
            // Counts as refused only when the error carries this message; any other database error
            // leaves `refused` false.
            refused = e.message() == QStringLiteral("Já existe um usuário com este login.");
        }
        QVERIFY(refused);
        QCOMPARE(userRows(), before);
        // The user may still be saved under its own login.
        u.id = scalar(QStringLiteral("SELECT IDUSER FROM UCCADUSER WHERE LOGIN = 'Duplo'")).toInt();
        u.login = QStringLiteral("Duplo");
        // With its id set, saving under its own login must go through and return the same id.
        QCOMPARE(ac().saveUser(u, false, QString()), u.id);
    }

    // A logged-in user changes its own password. The wrong current password keeps the window open
    // with a box; the right one closes it, and only the new password logs in afterwards.
    void changeOwnPassword() {
        QVERIFY(ownUser(QStringLiteral("trocador"), QStringLiteral("antiga"), false, true) > 0);
        platform::dialogs::Recorder rec;
        platform::access::ChangePasswordWindow cp(ac(), w.get());
        cp.show();
        cp.currentEdit->setText(QStringLiteral("errada"));
        cp.newEdit->setText(QStringLiteral("nova"));
        cp.confirmEdit->setText(QStringLiteral("nova"));
        testing::clickButton(&cp, "btConfirmar");
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("Senha atual incorreta."));
        QVERIFY(cp.isVisible());
        cp.currentEdit->setText(QStringLiteral("antiga"));
        testing::clickButton(&cp, "btConfirmar");
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("Senha alterada com sucesso."));
        QVERIFY(!cp.isVisible());
        QVERIFY(ac().checkLogin(QStringLiteral("trocador"), QStringLiteral("nova")));
        QVERIFY(!ac().checkLogin(QStringLiteral("trocador"), QStringLiteral("antiga")));
    }

    // One second after each login the two reminder screens open, modally and in order, once.
    void remindersAfterEachLogin() {
        // Nobody logged in and no reminder timer left from earlier slots.
        logoffQuietly();
        w->reminderTimer()->stop();
        // Each screen is built as an empty dialog named as given, parented to the widget the
        // registry passes.
        auto screen = [](const char* name) {
            return [name](framework::Session&, QWidget* parent) -> QWidget* {
                auto* d = new QDialog(parent);
                d->setObjectName(QLatin1String(name));
                return d;
            };
        };
        screens.provide(QStringLiteral("TfrmLembreteAgenda"), screen("frmLembreteAgenda"));
        screens.provide(QStringLiteral("TfrmAtividadesVencDia"), screen("frmAtividadesVencDia"));
        QVERIFY(ownUser(QStringLiteral("lembrado"), QStringLiteral("l3mbra"), false, false) > 0);
        platform::dialogs::Recorder rec;
        QStringList reminders;
        // Login windows are answered with the test user. Any other modal must be parented to the
        // main window and is recorded by name.
        rec.onModal = [&](QDialog* d) {
            if (auto* l = qobject_cast<LoginDialog*>(d)) {
                l->EditLogin->setText(QStringLiteral("lembrado"));
                l->EditSenha->setText(QStringLiteral("l3mbra"));
                QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
                return;
            }
            QVERIFY(d->parentWidget() == w.get());
            reminders << d->objectName();
        };
        const QStringList both{QStringLiteral("frmLembreteAgenda"), QStringLiteral("frmAtividadesVencDia")};
        // The logoff button ends the session and shows the login window. The reminders come only
        // after the one-second timer, so none is open yet.
        QTest::mouseClick(w->toolButton(QStringLiteral("botao_logof")), Qt::LeftButton);
        QVERIFY(ac().loggedIn());
        QVERIFY(reminders.isEmpty());
        QVERIFY(w->reminderTimer()->isActive());
        // Both open, in this order, within 20 s of the login.
        QTRY_COMPARE_WITH_TIMEOUT(reminders, both, 20000);
        // The timer has stopped after firing once, so the screens are not shown again until the
        // next login.
        QVERIFY(!w->reminderTimer()->isActive());  // once per login
        // A logoff and a new login bring them again.
        QTest::mouseClick(w->toolButton(QStringLiteral("botao_logof")), Qt::LeftButton);
        QVERIFY(ac().loggedIn());
        QTRY_COMPARE_WITH_TIMEOUT(reminders, both + both, 20000);
        QVERIFY(!w->reminderTimer()->isActive());
        // Each login shows the login window, then the two reminders.
        QCOMPARE(rec.modals, QStringList{QStringLiteral("LOG0001")} + both +
                                 QStringList{QStringLiteral("LOG0001")} + both);
        // Later logins of this program show no reminders.
        screens.provide(QStringLiteral("TfrmLembreteAgenda"), {});
        screens.provide(QStringLiteral("TfrmAtividadesVencDia"), {});
    }
};

VELTRA_TEST_MAIN(TestLogin)
#include "tst_login.moc"
