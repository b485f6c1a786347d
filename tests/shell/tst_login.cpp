// Login, logoff and the user control, driven through the real windows of the
// main window with a real database.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "access/AccessControl.h"
#include "access/AccessWindows.h"
#include "core/DataAccess.h"
#include "core/TLOG0001.h"
#include "secrets/Secrets.h"
#include "shell/TfrmPrincipal.h"
#include "support/TestSupport.h"

using namespace core;

class TestLogin : public QObject {
    Q_OBJECT

    testing::Installation inst;
    testing::ProgramFolder* folder = nullptr;
    TDM* dm = nullptr;
    std::unique_ptr<shell::TfrmPrincipal> w;

    void exec(const QString& sql, const QVariantList& params = {}) {
        SetWorkTransaction(true);
        ExecStatement(sql, params);
        CommitWork();
    }
    QString scalar(const QString& sql, const QVariantList& params = {}) {
        OpenQuery(Query3, sql, params);
        return AtEnd(Query3) ? QString() : FieldText(Query3, dm->Query3.columnName(0));
    }
    int events() { return scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTOS_LOG")).toInt(); }
    userctl::AccessControl& ac() { return *w->accessControl(); }

    // Shows the login window, fills it in and confirms; the dialog layer keeps
    // the window from waiting.
    bool login(const QString& user, const QString& password, int companyIndex = 0) {
        dlg::Recorder rec;
        rec.onModal = [&](QDialog* d) {
            auto* l = qobject_cast<TLOG0001*>(d);
            if (!l) return;
            l->EditLogin->setText(user);
            l->EditSenha->setText(password);
            l->empresa->setCurrentIndex(companyIndex);
            QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
        };
        ac().showLogin();
        return ac().loggedIn();
    }

private slots:
    void initTestCase() {
        inst.open(QStringLiteral("login"));
        folder = &inst.folder();
        dm = &inst.dm();
        folder->createKey();
        const QByteArray key = *secrets::loadKey(folder->keyPath());
        folder->writeIni(QStringLiteral("[CONTROLE_ACESSO]\nLOGIN=ADMIN\nEMAIL=admin@x.org\nSENHA=%1\n")
                             .arg(secrets::protect(QStringLiteral("inicial"), key)));
        w = std::make_unique<shell::TfrmPrincipal>();
        w->attachDataModule(*dm);
        exec(QStringLiteral("INSERT INTO EMPRESAS (COD_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, TELEFONE1) "
                            "VALUES (2, ?, ?, ?)"),
             {QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES DO ESTADO"),
              QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES COMERCIAIS E EMPRESARIAIS DO RS"),
              QStringLiteral("51 3000-1000")});
        try {
            ac().prepareDatabase();
        } catch (const fbdb::Error& e) {
            QFAIL(qPrintable(e.message()));
        }
        dlg::Recorder quiet;
        w->show();
    }
    void cleanupTestCase() {
        w.reset();
        inst.close();
    }

    // The initial user comes from the installation's settings, hashed, with the security items.
    void initialUserFromSettings() {
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER WHERE LOGIN = 'ADMIN'")),
                 QStringLiteral("1"));
        const QString stored = scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE LOGIN = 'ADMIN'"));
        QVERIFY(secrets::isPasswordHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("inicial")));
        const QSet<QString> rights = ac().menuRightsOf(
            scalar(QStringLiteral("SELECT IDUSER FROM UCCADUSER WHERE LOGIN = 'ADMIN'")).toInt());
        QCOMPARE(rights, (QSet<QString>{"mnuUsuarios", "mnuPerfilUsuario", "mnuTrocaSenha"}));
        ac().prepareDatabase();  // a second start creates nothing more
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER")), QStringLiteral("1"));
    }

    // A refused login changes nothing but the trace log.
    void refusedLogin() {
        folder->clearTrace();
        const int before = events();
        dlg::Recorder rec;
        TLOG0001 l(ac(), w.get());
        l.show();
        QCOMPARE(l.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
        QCOMPARE(l.empresa->count(), 2);
        QCOMPARE(l.empresa->itemText(0), QStringLiteral("ASSOCIAÇÃO COMERCIAL"));
        l.EditLogin->setText(QStringLiteral("ADMIN"));
        l.EditSenha->setText(QStringLiteral("errada"));
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        QVERIFY(l.isVisible());
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Login inválido!!!!!")});
        QVERIFY(folder->traceLines().last().endsWith(QStringLiteral("|Login inválido!!!!!")));
        QCOMPARE(events(), before);
        QCOMPARE(w->statusPanel(0)->text(), QString());
        QCOMPARE(w->statusPanel(2)->text(), QString());
        QCOMPARE(w->values().cod_empresa, QString());
        // Login names are compared exactly.
        l.EditLogin->setText(QStringLiteral("admin"));
        l.EditSenha->setText(QStringLiteral("inicial"));
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        QVERIFY(!ac().loggedIn());
        // No company chosen.
        l.empresa->setCurrentIndex(-1);
        QTest::mouseClick(l.btConfirmar, Qt::LeftButton);
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("Você deve informar uma empresa valida!!!!"));
        // Closing the window (Alt+F4) before a login does nothing.
        l.close();
        QVERIFY(l.isVisible());
        QTest::keyClick(&l, Qt::Key_Escape);
        QVERIFY(l.isVisible());
    }

    void enterMovesToTheNextField() {
        TLOG0001 l(ac(), w.get());
        l.show();
        QApplication::setActiveWindow(&l);
        l.EditLogin->setFocus();
        QTest::keyClick(l.EditLogin, Qt::Key_Return);
        QTRY_VERIFY(l.EditSenha->hasFocus());
        QTest::keyClick(l.EditSenha, Qt::Key_Enter);
        QTRY_VERIFY(l.empresa->hasFocus());
    }

    // An accepted login: status bar, company, events, trace lines, the marker once, the reminders timer.
    void acceptedLogin() {
        folder->clearTrace();
        const int before = events();
        QVERIFY(!w->reminderTimer()->isActive());
        QVERIFY(login(QStringLiteral("ADMIN"), QStringLiteral("inicial"), 1));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("ADMIN"));
        QCOMPARE(w->statusPanel(2)->text(), QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES COMERCIAIS E E"));
        QCOMPARE(w->statusPanel(2)->text().size(), 40);
        QCOMPARE(w->values().cod_empresa, QStringLiteral("2"));
        QVERIFY(w->reminderTimer()->isActive());
        QCOMPARE(w->reminderTimer()->interval(), 1000);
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
        QCOMPARE(FieldText(Query1, QStringLiteral("CONTEUDO")),
                 QStringLiteral("FEDERAÇÃO DAS ASSOCIAÇÕES DO ESTADO  -  51 3000-1000"));
        QStringList texts;
        for (const QString& l : folder->traceLines()) texts << testing::traceText(l);
        QVERIFY(texts.contains(
            QStringLiteral("Login AUTENTICANDO FEDERAÇÃO DAS ASSOCIAÇÕES DO ESTADO  -  51 3000-1000")));
        QVERIFY(texts.contains(QStringLiteral("Login (ADMIN) Entrou no Sistema")));
        QCOMPARE(scalar(QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 2")),
                 QStringLiteral("ATIVO"));
        QCOMPARE(texts.filter(QStringLiteral("VERSAO_BANCO (TIPO, DESCRICAO, VALOR)")).size(), 1);
        // The privileged initial user sees every menu item.
        for (QAction* a : w->menuBar()->actions()) QVERIFY(a->isVisible());
        w->reminderTimer()->stop();

        // Logoff and a second login: the marker is not written again.
        folder->clearTrace();
        dlg::Recorder rec;
        rec.onModal = [&](QDialog* d) {
            if (auto* l = qobject_cast<TLOG0001*>(d)) {
                l->EditLogin->setText(QStringLiteral("ADMIN"));
                l->EditSenha->setText(QStringLiteral("inicial"));
                QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
            }
        };
        QTest::mouseClick(w->toolButton(QStringLiteral("botao_logof")), Qt::LeftButton);
        QVERIFY(ac().loggedIn());
        QCOMPARE(rec.modals, QStringList{QStringLiteral("LOG0001")});
        for (const QString& l : folder->traceLines())
            QVERIFY2(!l.contains(QStringLiteral("UPDATE OR INSERT INTO VERSAO_BANCO")), qPrintable(l));
        OpenQuery(Query1, QStringLiteral("SELECT MSG, NIVEL FROM UCLOG"));
        QCOMPARE(FieldText(Query1, QStringLiteral("MSG")), QStringLiteral("Efetuado Logoff"));
        QCOMPARE(FieldText(Query1, QStringLiteral("NIVEL")), QStringLiteral("0"));
        w->reminderTimer()->stop();
    }

    // "Cancelar" ends the program without a question.
    void cancelEndsTheProgram() {
        QSignalSpy cancelled(w.get(), &shell::TfrmPrincipal::loginCancelled);
        dlg::Recorder rec;
        TLOG0001* l = nullptr;
        rec.onModal = [&](QDialog* d) {
            l = qobject_cast<TLOG0001*>(d);
            QTest::mouseClick(l->btCancelar, Qt::LeftButton);
        };
        ac().logoff();
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(rec.messages().isEmpty());
        QVERIFY(!ac().loggedIn());
    }

    // Rights: a profile without "Excluir" on the status screen; menu items not granted are hidden.
    void rightsOfAProfile() {
        QVERIFY(login(QStringLiteral("ADMIN"), QStringLiteral("inicial")));
        w->reminderTimer()->stop();
        userctl::User profile;
        profile.name = QStringLiteral("CONSULTA");
        const int profileId = ac().saveUser(profile, true, QString());
        userctl::User maria;
        maria.name = QStringLiteral("Maria");
        maria.login = QStringLiteral("maria");
        maria.profile = profileId;
        ac().saveUser(maria, false, QStringLiteral("m4ria"));
        // The rights window: the profile may save but not delete on the status screen; one menu item.
        {
            dlg::Recorder rec;
            userctl::RightsWindow rights(ac(), ac().users(true).first(), w.get());
            QVERIFY(rights.setChecked(QStringLiteral("frmCadStatus|Salvar"), true));
            QVERIFY(rights.setChecked(QStringLiteral("mnuPlanoTrabalho"), true));
            rights.saveClicked();
        }
        QCOMPARE(ac().formRightsOf(profileId), QSet<QString>{QStringLiteral("frmCadStatus|Salvar")});

        {
            dlg::Recorder away;  // the login window of the logoff is left unanswered
            ac().logoff();
        }
        QVERIFY(!ac().loggedIn());
        QVERIFY(login(QStringLiteral("maria"), QStringLiteral("m4ria")));
        w->reminderTimer()->stop();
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
        screen.setObjectName(QStringLiteral("frmCadStatus"));
        auto* salvar = new QPushButton(QStringLiteral("Salvar"), &screen);
        salvar->setObjectName(QStringLiteral("Salvar"));
        auto* excluir = new QPushButton(QStringLiteral("Excluir"), &screen);
        excluir->setObjectName(QStringLiteral("Excluir"));
        screen.show();
        ac().applyFormRights(&screen, shell::permissionGroupOf(QStringLiteral("frmCadStatus")));
        QVERIFY(salvar->isVisible());
        QVERIFY(!excluir->isVisible());
        QCOMPARE(shell::permissionGroupOf(QStringLiteral("frmCadStatus")),
                 QStringLiteral("Cadastro de Status"));
    }

    // A password an earlier installation stored in clear logs in once and is then stored hashed.
    void legacyPlainPassword() {
        exec(
            QStringLiteral("INSERT INTO UCCADUSER (IDUSER, NOME, LOGIN, SENHA, PRIVILEGIADO, TIPO, PERFIL) "
                           "VALUES (90, 'Antigo', 'antigo', 'velha', 0, 'U', 0)"));
        QVERIFY(ac().checkLogin(QStringLiteral("antigo"), QStringLiteral("velha")));
        const QString stored = scalar(QStringLiteral("SELECT SENHA FROM UCCADUSER WHERE IDUSER = 90"));
        QVERIFY(secrets::isPasswordHash(stored));
        QVERIFY(ac().checkLogin(QStringLiteral("antigo"), QStringLiteral("velha")));
        QVERIFY(!ac().checkLogin(QStringLiteral("antigo"), QString()));
    }

    // Older installations kept passwords in a column too short for the hashes.
    void narrowPasswordColumnIsWidened() {
        exec(QStringLiteral("DELETE FROM UCCADPERM"));
        exec(QStringLiteral("DROP TABLE UCCADUSER"));
        exec(
            QStringLiteral("CREATE TABLE UCCADUSER (IDUSER INTEGER NOT NULL, NOME VARCHAR(30), LOGIN "
                           "VARCHAR(15), SENHA VARCHAR(30), "
                           "EMAIL VARCHAR(100), PRIVILEGIADO INTEGER, TIPO CHAR(1), PERFIL INTEGER)"));
        ac().prepareDatabase();
        OpenQuery(Query1,
                  QStringLiteral(
                      "SELECT F.RDB$CHARACTER_LENGTH AS LEN FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                      "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'UCCADUSER' "
                      "AND RF.RDB$FIELD_NAME = 'SENHA'"));
        QCOMPARE(FieldText(Query1, QStringLiteral("LEN")), QStringLiteral("128"));
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial")));
    }

    // Users are added, changed and deleted through the component's windows.
    void usersWindow() {
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial")) ||
                ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("nova")));
        dlg::Recorder rec;
        userctl::UsersWindow users(ac(), false, w.get());
        const int before = users.table()->rowCount();
        // Adding: the dialog refuses a missing name, a mismatched confirmation, a login in use.
        rec.onModal = [&](QDialog* d) {
            auto* e = qobject_cast<userctl::UserEditDialog*>(d);
            QVERIFY(e);
            e->confirmClicked();
            e->nameEdit->setText(QStringLiteral("José"));
            e->loginEdit->setText(QStringLiteral("ADMIN"));
            e->passwordEdit->setText(QStringLiteral("a"));
            e->confirmEdit->setText(QStringLiteral("a"));
            e->confirmClicked();
            e->loginEdit->setText(QStringLiteral("jose"));
            e->confirmEdit->setText(QStringLiteral("b"));
            e->confirmClicked();
            e->confirmEdit->setText(QStringLiteral("a"));
            e->confirmClicked();
        };
        users.addClicked();
        QCOMPARE(rec.messageTexts(), (QStringList{QStringLiteral("Informe o nome do usuário."),
                                                  QStringLiteral("Já existe um usuário com este login."),
                                                  QStringLiteral("A confirmação não confere com a senha.")}));
        QCOMPARE(users.table()->rowCount(), before + 1);
        QVERIFY(ac().checkLogin(QStringLiteral("jose"), QStringLiteral("a")));
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial")) ||
                ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("nova")));
        // Deleting asks first; the user in use cannot be deleted.
        int row = -1;
        for (int r = 0; r < users.table()->rowCount(); ++r)
            if (users.table()->item(r, 0)->text() == QLatin1String("jose")) row = r;
        users.table()->setCurrentCell(row, 0);
        rec.clear();
        rec.answer(dlg::No);
        users.deleteClicked();
        QCOMPARE(users.table()->rowCount(), before + 1);
        rec.answer(dlg::Yes);
        users.deleteClicked();
        QCOMPARE(users.table()->rowCount(), before);
        for (int r = 0; r < users.table()->rowCount(); ++r)
            if (users.table()->item(r, 0)->text() == QLatin1String("ADMIN"))
                users.table()->setCurrentCell(r, 0);
        users.deleteClicked();
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("O usuário em uso não pode ser excluído."));
        QCOMPARE(users.table()->rowCount(), before);
    }

    void changeOwnPassword() {
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial")));
        dlg::Recorder rec;
        userctl::ChangePasswordWindow cp(ac(), w.get());
        cp.currentEdit->setText(QStringLiteral("errada"));
        cp.newEdit->setText(QStringLiteral("nova"));
        cp.confirmEdit->setText(QStringLiteral("nova"));
        cp.confirmClicked();
        QCOMPARE(rec.messageTexts().last(), QStringLiteral("Senha atual incorreta."));
        cp.currentEdit->setText(QStringLiteral("inicial"));
        cp.confirmClicked();
        QVERIFY(ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("nova")));
        QVERIFY(!ac().checkLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial")));
    }
};

VELTRA_TEST_MAIN(TestLogin)
#include "tst_login.moc"
