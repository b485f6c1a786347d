// The screens when the database connection has been lost: every failure that
// means a lost connection reaches the one lost-connection handling (one plain
// question offering to connect again per user action, no error report, no
// mail to support), from any screen, every time; lists keep what they showed;
// the windows stay usable.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/LoginDialog.h"
#include "framework/RecordCycle.h"
#include "platform/access/AccessControl.h"
#include "platform/access/AccessWindows.h"
#include "platform/secrets/Secrets.h"
#include "shell/MainWindow.h"
#include "support/MailServer.h"
#include "support/StatusRecordScreen.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using namespace core;

namespace {
const QString kReportBox =
    QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte.");
const QString kReconnected = QStringLiteral("A conexão com o banco de dados foi restabelecida.");

// Answers as the Recorder does, but declines every offer to connect again
// unless told otherwise (answers queued by the test come first).
class DecliningRecorder : public platform::dialogs::Recorder {
public:
    platform::dialogs::Reply handle(const platform::dialogs::Request& request) override {
        if (replies.isEmpty() && request.text == ReconnectQuestion()) {
            requests.append(request);
            return platform::dialogs::Reply{platform::dialogs::No, true, {}, {}, {}};
        }
        return Recorder::handle(request);
    }
    int questions() const { return int(messageTexts().count(ReconnectQuestion())); }
};

// Closes a screen open in the main window's frame.
void closeChild(QWidget* screen) {
    for (QWidget* p = screen; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            sub->close();
            return;
        }
}

// Control back in the event loop: the end of one user action.
void endOfAction() {
    QCoreApplication::processEvents();
}
}

class TestLostConnection : public QObject {
    Q_OBJECT

    testing::Installation inst;
    framework::ScreenRegistry screens;
    std::unique_ptr<shell::MainWindow> w;
    QSize loginSize;

    platform::access::AccessControl& ac() { return *w->accessControl(); }

    // Ends the data module's attachment from a second one, as a server
    // administrator or a network failure would.
    void dropConnection() {
        OpenQuery(Query3, QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"));
        const QString id = FieldText(Query3, QStringLiteral("ID"));
        CommitWork();
        platform::db::Connection other;
        other.setDatabaseName(inst.db().name());
        other.setUser(inst.db().user());
        other.setPassword(inst.db().password());
        other.open();
        platform::db::Transaction t(other, platform::db::Isolation::ReadCommitted, QStringLiteral("corte"));
        platform::db::Query q(t);
        q.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"));
        q.setParams({id.toLongLong()});
        QCOMPARE(q.exec(), 1L);
        t.commit();
        other.close();
        // The data module's statements fail from now on.
        bool failed = false;
        try {
            OpenQuery(Query3, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        } catch (const platform::db::Error&) {
            failed = true;
        }
        QVERIFY(failed);
    }

    // The lost connection was told as such: the question, and no error report.
    static void verifyToldLost(const platform::dialogs::Recorder& rec) {
        QVERIFY2(rec.messageTexts().contains(ReconnectQuestion()), qPrintable(rec.messageTexts().join(u'|')));
        QVERIFY2(!rec.messageTexts().contains(kReportBox), qPrintable(rec.messageTexts().join(u'|')));
        QVERIFY(!rec.modals.contains(QStringLiteral("frmLogErro")));
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        inst.open(QStringLiteral("perdida"));
        inst.folder().writeInitialAdmin();
        testing::registerAllScreens(screens);
        w = std::make_unique<shell::MainWindow>(screens);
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
        // The size of the login window as every start shows it.
        {
            platform::dialogs::Recorder rec;
            LoginDialog normal(ac(), w.get());
            normal.show();
            loginSize = normal.size();
            QVERIFY(loginSize.width() > 200 && loginSize.height() > 100);
            QCOMPARE(normal.empresa->count(), 1);
        }
        platform::dialogs::Recorder rec;
        rec.onModal = testing::answerLogin(QStringLiteral("ADMIN"), QStringLiteral("inicial"));
        ac().showLogin();
        QVERIFY(ac().loggedIn());
        w->reminderTimer()->stop();
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("ADMIN"));
    }
    void cleanupTestCase() {
        w.reset();
        inst.close();
    }

    // One outage, between the program and the server (a relay that cuts the
    // connections and refuses new ones; the server itself is not touched):
    // a list's refresh, a record's save and a screen's opening each tell the
    // loss once, with the offer to connect again, every time, with no error
    // report and no mail to support; the list keeps the rows it showed.
    // "Sim" while the server is still unreachable says so in plain words and
    // offers to try again; once the server is back, "Sim" connects and the
    // list reads again.
    void outageFromEveryScreen() {
        if (!inst.db().target().server) QSKIP("the embedded engine has no server to lose");
        testing::MailServer support(QStringLiteral("erros@associacao.org.br"), QStringLiteral("caixa"));
        QVERIFY(support.ok());
        inst.folder().createKey();
        const QByteArray key = *platform::secrets::loadKey(inst.folder().keyPath());
        inst.folder().writeIni(
            QStringLiteral("[SUPORTE]\nSMTP_HOST=127.0.0.1\nSMTP_PORT=%1\nEMAIL=erros@associacao.org.br\n"
                           "SENHA=%2\nDESTINATARIO=suporte@fornecedor.com.br\nAUTENTICACAO_SEM_TLS=S\n")
                .arg(support.port())
                .arg(platform::secrets::protect(QStringLiteral("caixa"), key)));
        for (int id : {901, 902})
            testing::exec(QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO, LOCAL, DATA) "
                                         "VALUES (?, 1, ?, 'Sede', CURRENT_DATE)"),
                          {id, QStringLiteral("Projeto %1").arg(id)});
        testing::TcpRelay relay(inst.db().target().host, 3050);
        QVERIFY(relay.ok());
        inst.dm().connect(relay.databaseName(inst.db()), inst.db().user(), inst.db().password());
        const auto direct = qScopeGuard(
            [this] { inst.dm().connect(inst.db().name(), inst.db().user(), inst.db().password()); });

        DecliningRecorder rec;
        w->action(QStringLiteral("btProjetos"))->trigger();
        QApplication::processEvents();
        QWidget* list = w->childScreen(QStringLiteral("TfrmListaProjetos"));
        QVERIFY(list);
        auto* view = list->findChild<QTableView*>();
        QVERIFY(view && view->model());
        QCOMPARE(view->model()->rowCount(), 2);
        QVERIFY2(rec.requests.isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
        endOfAction();

        QVERIFY(relay.command("down"));
        // The list's refresh, twice: told each time, the rows kept.
        for (int round = 0; round < 2; ++round) {
            rec.clear();
            testing::clickButton(list, "btAtualizar");
            QCOMPARE(rec.messageTexts(), QStringList{ReconnectQuestion()});
            QVERIFY(rec.modals.isEmpty());
            QCOMPARE(view->model()->rowCount(), 2);
            endOfAction();
        }
        // A record's save.
        testing::StatusRecordScreen record(w->session());
        record.show();
        QApplication::setActiveWindow(&record);
        QVERIFY(QTest::qWaitForWindowActive(&record));
        QVERIFY(record.codeField()->hasFocus());
        QTest::keyClick(record.codeField(), Qt::Key_Tab);  // a new record
        QCOMPARE(record.state(), framework::RecordCycleScreen::State::New);
        endOfAction();
        rec.clear();
        record.name->setText(QStringLiteral("NOVO"));
        testing::clickButton(&record, "Salvar");
        QCOMPARE(rec.messageTexts(), QStringList{ReconnectQuestion()});
        QVERIFY(rec.modals.isEmpty());
        endOfAction();
        // A screen's opening.
        rec.clear();
        w->action(QStringLiteral("mnuConfiguracao"))->trigger();
        QApplication::processEvents();
        QCOMPARE(rec.messageTexts(), QStringList{ReconnectQuestion()});
        QVERIFY(rec.modals.isEmpty());
        if (QWidget* parameters = w->childScreen(QStringLiteral("TfrmCadastroParametro")))
            closeChild(parameters);
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmCadastroParametro")));
        endOfAction();

        // "Sim" while the server is still unreachable: the reason in plain
        // words and the offer to try again ("Não").
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        rec.answer(platform::dialogs::No);
        testing::clickButton(list, "btAtualizar");
        QCOMPARE(rec.messageTexts().size(), 2);
        QCOMPARE(rec.messageTexts()[0], ReconnectQuestion());
        const QString failed = rec.messageTexts()[1];
        QVERIFY2(failed.startsWith(QStringLiteral("Não foi possível conectar novamente ao banco de dados: o "
                                                  "servidor do banco de dados não aceitou a conexão")),
                 qPrintable(failed));
        QVERIFY2(failed.endsWith(QStringLiteral("Deseja tentar novamente?")), qPrintable(failed));
        for (const char* english : {"Unable", "network", "connection", "Error", "error"})
            QVERIFY2(!failed.contains(QLatin1String(english)), qPrintable(failed));
        QCOMPARE(view->model()->rowCount(), 2);
        endOfAction();

        // The server back: the next refresh offers, "Sim" connects, the list reads again.
        QVERIFY(relay.command("up"));
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        testing::clickButton(list, "btAtualizar");
        QCOMPARE(rec.messageTexts(), (QStringList{ReconnectQuestion(), kReconnected}));
        endOfAction();
        w->keepAliveTimer()->stop();
        rec.clear();
        testing::clickButton(list, "btAtualizar");
        QVERIFY2(rec.requests.isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
        QCOMPARE(view->model()->rowCount(), 2);

        // No error report reached support, and none was attempted.
        QVERIFY(support.messages().isEmpty());
        for (const QString& line : inst.folder().traceLines())
            QVERIFY2(!line.contains(QLatin1String("Erro ao enviar E-Mail")), qPrintable(line));
        closeChild(list);
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmListaProjetos")));
        inst.folder().writeInitialAdmin();
    }

    // The users window is open when the connection goes: reading the profiles
    // for an edit, reading the rights, deleting (with the refresh after it)
    // and the profiles for a new user each fail; each of these user actions
    // tells the loss once (declined here), nothing can be saved from what was
    // not read, and the window closes normally.
    void userWindowsAfterTheConnectionIsLost() {
        platform::access::User other;
        other.name = QStringLiteral("Outro");
        other.login = QStringLiteral("outro");
        ac().saveUser(other, false, QStringLiteral("0utro"));
        DecliningRecorder rec;
        bool checked = false;
        QList<int> questionsAfter;  // questions asked after each action
        rec.onModal = [&](QDialog* d) {
            if (d->objectName() == QLatin1String("frmUsuario")) {
                // The edit window opens without its profiles and cannot save.
                QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("btConfirmar"))->isEnabled());
                return;
            }
            if (d->objectName() == QLatin1String("frmPermissoes")) {
                QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("btGravar"))->isEnabled());
                return;
            }
            auto* users = qobject_cast<platform::access::UsersWindow*>(d);
            if (!users) return;
            checked = true;
            QCOMPARE(users->table()->rowCount(), 2);
            for (int r = 0; r < 2; ++r)
                if (users->table()->item(r, 0)->text() == QLatin1String("outro"))
                    users->table()->setCurrentCell(r, 0);
            dropConnection();
            endOfAction();
            testing::clickButton(users, "btAlterar");
            questionsAfter << rec.questions();
            endOfAction();
            testing::clickButton(users, "btPermissoes");
            questionsAfter << rec.questions();
            endOfAction();
            rec.answer(platform::dialogs::Yes);  // "Deseja excluir ...?"
            testing::clickButton(users, "btExcluir");
            questionsAfter << rec.questions();
            QCOMPARE(users->table()->rowCount(), 0);
            endOfAction();
            testing::clickButton(users, "btIncluir");
            questionsAfter << rec.questions();
            QVERIFY(users->isVisible());
            endOfAction();
            testing::clickButton(users, "btFechar");
            QVERIFY(!users->isVisible());
        };
        w->action(QStringLiteral("mnuUsuarios"))->trigger();
        QVERIFY(checked);
        // One question per action: the delete and the refresh after it are one.
        QCOMPARE(questionsAfter, (QList<int>{1, 2, 3, 4}));
        verifyToldLost(rec);
        endOfAction();

        // Opened again: the list cannot be read.
        rec.clear();
        bool reopened = false;
        rec.onModal = [&](QDialog* d) {
            auto* users = qobject_cast<platform::access::UsersWindow*>(d);
            if (!users) return;
            reopened = true;
            QCOMPARE(users->table()->rowCount(), 0);
            testing::clickButton(users, "btFechar");
            QVERIFY(!users->isVisible());
        };
        w->action(QStringLiteral("mnuUsuarios"))->trigger();
        QVERIFY(reopened);
        QCOMPARE(rec.questions(), 1);
        verifyToldLost(rec);
        endOfAction();

        // The rights window: the read fails, "Gravar" stays off, "Cancelar" closes.
        rec.clear();
        platform::access::RightsWindow rights(ac(), ac().currentUser(), w.get());
        verifyToldLost(rec);
        rights.show();
        QVERIFY(!rights.findChild<QPushButton*>(QStringLiteral("btGravar"))->isEnabled());
        testing::clickButton(&rights, "btCancelar");
        QVERIFY(!rights.isVisible());
        endOfAction();

        // The change of password: the failure is told, the window stays open.
        rec.clear();
        platform::access::ChangePasswordWindow change(ac(), w.get());
        change.show();
        change.currentEdit->setText(QStringLiteral("qualquer"));
        change.newEdit->setText(QStringLiteral("n0va"));
        change.confirmEdit->setText(QStringLiteral("n0va"));
        testing::clickButton(&change, "btConfirmar");
        verifyToldLost(rec);
        QVERIFY(change.isVisible());
        QVERIFY(!rec.messageTexts().contains(QStringLiteral("Senha alterada com sucesso.")));
        endOfAction();
    }

    // One user action, one box: the parameters screen opens telling the loss
    // (not the toolkit's raw box), its "Salvar" tells it once instead of once
    // per key (with no event-log warning per key), and the work-plan entry's
    // "Cancelar" tells it once instead of once per list. Each is the offer to
    // connect again, declined here; no error report.
    void oneMessagePerActionWithoutTheConnection() {
        const QStringList question{ReconnectQuestion()};
        DecliningRecorder rec;
        w->action(QStringLiteral("mnuConfiguracao"))->trigger();
        QApplication::processEvents();
        QWidget* parameters = w->childScreen(QStringLiteral("TfrmCadastroParametro"));
        QVERIFY(parameters);
        QVERIFY2(rec.modals.isEmpty(),
                 qPrintable(rec.modals.join(u'|') + QStringLiteral(" / ") + rec.messageTexts().join(u'|')));
        QCOMPARE(rec.messageTexts(), question);
        endOfAction();

        rec.clear();
        testing::clickButton(parameters, "Salvar");
        QVERIFY2(rec.modals.isEmpty(),
                 qPrintable(rec.modals.join(u'|') + QStringLiteral(" / ") + rec.messageTexts().join(u'|')));
        QCOMPARE(rec.messageTexts(), question);
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmCadastroParametro")));
        endOfAction();

        rec.clear();
        w->action(QStringLiteral("mnuPlanoTrabalho"))->trigger();
        QApplication::processEvents();
        auto* entry = qobject_cast<framework::RecordCycleScreen*>(
            w->childScreen(QStringLiteral("TfrmCadPlanoTrabalho")));
        QVERIFY(entry);
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(rec.messageTexts(), question);
        endOfAction();
        QTest::mouseClick(entry->codeField(), Qt::LeftButton);
        QTest::keyClick(entry->codeField(), Qt::Key_Tab);  // a new item
        QVERIFY(entry->findChild<QPushButton*>(QStringLiteral("Cancelar"))->isEnabled());
        endOfAction();
        rec.clear();
        testing::clickButton(entry, "Cancelar");
        QVERIFY(rec.modals.isEmpty());
        QCOMPARE(rec.messageTexts(), question);
        testing::clickButton(entry, "Voltar");
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmCadPlanoTrabalho")));
        endOfAction();
    }

    // A logoff on a lost connection shows the login window as at start, with
    // an empty company list and the loss told; the status bar no longer names
    // login or company. The window closed without a login ends the program.
    void logoffAfterTheConnectionIsLost() {
        QSignalSpy ending(w.get(), &shell::MainWindow::loginCancelled);
        DecliningRecorder rec;
        bool shown = false;
        rec.onModal = [&](QDialog* d) {
            auto* l = qobject_cast<LoginDialog*>(d);
            if (!l) return;
            shown = true;
            QCOMPARE(l->size(), loginSize);
            for (QWidget* c : {static_cast<QWidget*>(l->EditLogin), static_cast<QWidget*>(l->EditSenha),
                               static_cast<QWidget*>(l->empresa), static_cast<QWidget*>(l->btConfirmar),
                               static_cast<QWidget*>(l->btCancelar)})
                QVERIFY2(c->isVisible() && c->width() > 20 && c->height() > 10, qPrintable(c->objectName()));
            QCOMPARE(l->empresa->count(), 0);
            QCOMPARE(w->statusPanel(0)->text(), QString());
            QCOMPARE(w->statusPanel(2)->text(), QString());
            // Confirmar without a company: the usual refusal.
            QTest::mouseClick(l->btConfirmar, Qt::LeftButton);
            QCOMPARE(rec.messageTexts().last(), QStringLiteral("Você deve informar uma empresa valida!!!!"));
        };
        QTest::mouseClick(w->toolButton(QStringLiteral("botao_logof")), Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(!ac().loggedIn());
        QCOMPARE(rec.questions(), 1);
        verifyToldLost(rec);
        QCOMPARE(w->statusPanel(0)->text(), QString());
        QCOMPARE(w->statusPanel(2)->text(), QString());
        QCOMPARE(ending.count(), 1);
    }
};

VELTRA_TEST_MAIN(TestLostConnection)
#include "tst_lostconnection.moc"
