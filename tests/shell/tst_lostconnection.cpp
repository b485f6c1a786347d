// The login window and the user-control windows when the database connection
// has been lost: failures are reported through the error report and the
// windows stay usable.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
#include "support/TestSession.h"
#include "support/TestSupport.h"

using namespace core;

namespace {
const QString kReportBox =
    QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte.");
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

    // The report's box is answered, then the offer to connect again declined:
    // the connection stays lost.
    static void declineReconnect(platform::dialogs::Recorder& rec) {
        rec.answer(platform::dialogs::Ok);
        rec.answer(platform::dialogs::No);
    }

    // The error report ran: its message box, and the error in the trace log.
    void verifyReported(const platform::dialogs::Recorder& rec) {
        QVERIFY2(rec.messageTexts().contains(kReportBox), qPrintable(rec.messageTexts().join(u'|')));
        QVERIFY(rec.modals.contains(QStringLiteral("frmLogErro")));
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

    // The users window is open when the connection goes: reading the profiles for an edit,
    // reading the rights, deleting and the refresh after the delete all fail; each failure is
    // reported, nothing can be saved from what was not read, and the window closes normally.
    void userWindowsAfterTheConnectionIsLost() {
        platform::access::User other;
        other.name = QStringLiteral("Outro");
        other.login = QStringLiteral("outro");
        ac().saveUser(other, false, QStringLiteral("0utro"));
        platform::dialogs::Recorder rec;
        bool checked = false;
        QStringList reportsFrom;  // the windows that reported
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
            if (d->objectName() == QLatin1String("frmLogErro")) {
                auto* report = qobject_cast<ErrorReport*>(d);
                QVERIFY(report);
                reportsFrom << report->reportLines().value(3).section(QStringLiteral(": "), 1);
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
            testing::clickButton(users, "btAlterar");
            testing::clickButton(users, "btPermissoes");
            rec.answer(platform::dialogs::Yes);
            testing::clickButton(users, "btExcluir");
            QCOMPARE(users->table()->rowCount(), 0);
            testing::clickButton(users, "btIncluir");
            QVERIFY(users->isVisible());
            testing::clickButton(users, "btFechar");
            QVERIFY(!users->isVisible());
        };
        w->action(QStringLiteral("mnuUsuarios"))->trigger();
        QVERIFY(checked);
        // Profiles for the edit, rights, the delete, the refresh, profiles for the new user.
        QCOMPARE(reportsFrom, (QStringList{QStringLiteral("frmUsuario"), QStringLiteral("frmPermissoes"),
                                           QStringLiteral("frmUsuarios"), QStringLiteral("frmUsuarios"),
                                           QStringLiteral("frmUsuario")}));
        QCOMPARE(rec.messageTexts().count(kReportBox), 5);

        // Opened again: the list cannot be read.
        rec.clear();
        reportsFrom.clear();
        bool reopened = false;
        rec.onModal = [&](QDialog* d) {
            if (auto* report = qobject_cast<ErrorReport*>(d))
                reportsFrom << report->reportLines().value(3).section(QStringLiteral(": "), 1);
            auto* users = qobject_cast<platform::access::UsersWindow*>(d);
            if (!users) return;
            reopened = true;
            QCOMPARE(users->table()->rowCount(), 0);
            testing::clickButton(users, "btFechar");
            QVERIFY(!users->isVisible());
        };
        w->action(QStringLiteral("mnuUsuarios"))->trigger();
        QVERIFY(reopened);
        QCOMPARE(reportsFrom, QStringList{QStringLiteral("frmUsuarios")});

        // The rights window: the read fails, "Gravar" stays off, "Cancelar" closes.
        rec.clear();
        platform::access::RightsWindow rights(ac(), ac().currentUser(), w.get());
        verifyReported(rec);
        rights.show();
        QVERIFY(!rights.findChild<QPushButton*>(QStringLiteral("btGravar"))->isEnabled());
        testing::clickButton(&rights, "btCancelar");
        QVERIFY(!rights.isVisible());

        // The change of password: the failure is reported, the window stays open.
        rec.clear();
        platform::access::ChangePasswordWindow change(ac(), w.get());
        change.show();
        change.currentEdit->setText(QStringLiteral("qualquer"));
        change.newEdit->setText(QStringLiteral("n0va"));
        change.confirmEdit->setText(QStringLiteral("n0va"));
        testing::clickButton(&change, "btConfirmar");
        verifyReported(rec);
        QVERIFY(change.isVisible());
        QVERIFY(!rec.messageTexts().contains(QStringLiteral("Senha alterada com sucesso.")));
    }

    // One user action, one report: the parameters screen opens through the
    // error report (not the toolkit's raw box), its "Salvar" reports the loss
    // once instead of once per key (with no event-log warning per key), and
    // the work-plan entry's "Cancelar" reports it once instead of once per list.
    // Each report is followed by the offer to connect again, declined here.
    void oneReportPerActionWithoutTheConnection() {
        const QStringList reportAndOffer{kReportBox, ReconnectQuestion()};
        platform::dialogs::Recorder rec;
        declineReconnect(rec);
        w->action(QStringLiteral("mnuConfiguracao"))->trigger();
        QApplication::processEvents();
        QWidget* parameters = w->childScreen(QStringLiteral("TfrmCadastroParametro"));
        QVERIFY(parameters);
        QVERIFY2(rec.modals == QStringList{QStringLiteral("frmLogErro")},
                 qPrintable(rec.modals.join(u'|') + QStringLiteral(" / ") + rec.messageTexts().join(u'|')));
        QCOMPARE(rec.messageTexts(), reportAndOffer);

        rec.clear();
        declineReconnect(rec);
        testing::clickButton(parameters, "Salvar");
        QVERIFY2(rec.modals == QStringList{QStringLiteral("frmLogErro")},
                 qPrintable(rec.modals.join(u'|') + QStringLiteral(" / ") + rec.messageTexts().join(u'|')));
        QCOMPARE(rec.messageTexts(), reportAndOffer);
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmCadastroParametro")));

        rec.clear();
        declineReconnect(rec);
        w->action(QStringLiteral("mnuPlanoTrabalho"))->trigger();
        QApplication::processEvents();
        auto* entry = qobject_cast<framework::RecordCycleScreen*>(
            w->childScreen(QStringLiteral("TfrmCadPlanoTrabalho")));
        QVERIFY(entry);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        QCOMPARE(rec.messageTexts().count(kReportBox), 1);
        QCOMPARE(rec.messageTexts().count(ReconnectQuestion()), 1);
        QTest::mouseClick(entry->codeField(), Qt::LeftButton);
        QTest::keyClick(entry->codeField(), Qt::Key_Tab);  // a new item
        QVERIFY(entry->findChild<QPushButton*>(QStringLiteral("Cancelar"))->isEnabled());
        rec.clear();
        declineReconnect(rec);
        testing::clickButton(entry, "Cancelar");
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
        QCOMPARE(rec.messageTexts(), reportAndOffer);
        testing::clickButton(entry, "Voltar");
        QTRY_VERIFY(!w->childScreen(QStringLiteral("TfrmCadPlanoTrabalho")));
    }

    // A logoff on a lost connection shows the login window as at start, with an empty
    // company list and the failure reported; the status bar no longer names login or company.
    void logoffAfterTheConnectionIsLost() {
        platform::dialogs::Recorder rec;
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
        verifyReported(rec);
        QCOMPARE(w->statusPanel(0)->text(), QString());
        QCOMPARE(w->statusPanel(2)->text(), QString());
    }
};

VELTRA_TEST_MAIN(TestLostConnection)
#include "tst_lostconnection.moc"
