// The screen registry and the session that screens share, through the real
// main window of a logged-in session: the menu and the toolbar follow the
// registry, the user control's rights come from it, and a screen gets the
// session from its factory.

#include <QAction>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>

#include "core/DataModule.h"
#include "core/MainValues.h"
#include "platform/access/AccessControl.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using testing::TestSession;

class TestScreenRegistry : public QObject {
    Q_OBJECT

    TestSession s;

    static bool hasRight(const QList<platform::access::ExtraRight>& rights, const QString& form,
                         const QString& control, const QString& group) {
        for (const platform::access::ExtraRight& r : rights)
            if (r.form == form && r.control == control) return r.group == group;
        return false;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("registry"));
        QVERIFY(s.loggedIn());
    }
    void cleanupTestCase() { s.close(); }

    // The fixture: a user logged in for the company, as the login window leaves it.
    void sessionIsLoggedIn() {
        QCOMPARE(s.session().values, &core::mainValues());
        QCOMPARE(s.session().user().company, TestSession::companyCode());
        QCOMPARE(s.session().user().login, TestSession::login());
        QCOMPARE(s.session().values->panel(2), TestSession::companyName());
        QCOMPARE(s.session().data, &s.dm());
        QCOMPARE(s.session().access, &s.access());
        QCOMPARE(s.session().screens, &s.screens());
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM UCCADUSER WHERE LOGIN = ?"),
                                 {TestSession::login()}),
                 QStringLiteral("1"));
    }

    // Described screens without a factory keep their commands disabled; commands of no screen too.
    // The screens that are part of the program have theirs enabled.
    void commandsFollowTheRegistry() {
        shell::MainWindow& w = s.mainWindow();
        for (const framework::ScreenEntry& e : s.screens().entries()) {
            if (e.key == QLatin1String("TfrmRelatorioPGA")) QVERIFY2(e.available(), qPrintable(e.key));
            for (const QString& c : e.commands) {
                QVERIFY2(w.action(c), qPrintable(c));
                QVERIFY2(w.action(c)->isEnabled() == e.available(), qPrintable(c));
            }
        }
        QVERIFY(s.screens().find(QStringLiteral("TfrmCadStatus"))->available());
        QVERIFY(s.screens().find(QStringLiteral("TfrmCadastroEmpresa"))->available());
        QVERIFY(s.screens().find(QStringLiteral("TfrmCadastroParametro"))->available());
        QVERIFY(s.screens().find(QStringLiteral("TfrmPlanoTrabalho"))->available());
        QVERIFY(s.screens().find(QStringLiteral("TfrmRelatorioGeral"))->available());
        QVERIFY(s.screens().find(QStringLiteral("TfrmRelEmpresaEntidade"))->available());
        for (const char* agenda : {"TfrmAgenda", "TfrmLembreteAgenda", "TfrmRelImpressaoAgenda"})
            QVERIFY2(s.screens().find(QLatin1String(agenda))->available(), agenda);
        for (const char* none : {"mnuAgendaStatus", "mnuSuporte"}) {
            QVERIFY(!s.screens().findByCommand(QLatin1String(none)));
            QVERIFY(!w.action(QLatin1String(none))->isEnabled());
        }
        for (const char* own : {"mnuUsuarios", "mnuSobre", "mnuLogoff", "botao_logof", "mnuSair"})
            QVERIFY2(w.action(QLatin1String(own))->isEnabled(), own);
    }

    // The user control lists the rights that the subsystems describe, with their groups.
    void rightsComeFromTheSubsystems() {
        const QList<platform::access::ExtraRight> rights = s.access().extraRights();
        QCOMPARE(rights.size(), s.screens().extraRights().size());
        QCOMPARE(rights.size(), 5 * 4 + 2 + 3);
        QVERIFY(hasRight(rights, QStringLiteral("frmCadStatus"), QStringLiteral("Excluir"),
                         QStringLiteral("Cadastro de Status")));
        QVERIFY(hasRight(rights, QStringLiteral("frmCadResponsavelPGA"), QStringLiteral("Excluir"),
                         QStringLiteral("Cadastro de Responsável PGA")));
        QVERIFY(!hasRight(rights, QStringLiteral("frmCadResponsavelPGA"), QStringLiteral("Imprimir"),
                          QStringLiteral("Cadastro de Responsável PGA")));
        QVERIFY(hasRight(rights, QStringLiteral("frmPlanoTrabalho"), QStringLiteral("responsavel1"),
                         QStringLiteral("Plano de Trabalho")));
        QCOMPARE(s.screens().permissionGroupOf(QStringLiteral("frmCadStatusProjetos")),
                 QStringLiteral("Cadastro de Status"));
        QCOMPARE(s.screens().permissionGroupOf(QStringLiteral("frmCadastroEmpresa")),
                 QStringLiteral("Cadastro de Empresa"));
        // A screen described later brings its rights to the user control.
        s.screens().add({.key = QStringLiteral("TfrmNovaTela"),
                         .objectName = QStringLiteral("frmNovaTela"),
                         .permissionGroup = QStringLiteral("Nova Tela"),
                         .rights = {{QStringLiteral("Salvar"), QStringLiteral("Salvar")}}});
        QVERIFY(hasRight(s.access().extraRights(), QStringLiteral("frmNovaTela"), QStringLiteral("Salvar"),
                         QStringLiteral("Nova Tela")));
    }

    // A screen that joins the registry enables its command; clicked, the
    // command creates it once, handing it the session.
    void screenGetsTheSession() {
        shell::MainWindow& w = s.mainWindow();
        framework::Session* seen = nullptr;
        int created = 0;
        QVERIFY(s.screens().provide(QStringLiteral("TfrmPlanoTrabalho"),
                                    [&](framework::Session& session, QWidget* parent) {
                                        seen = &session;
                                        ++created;
                                        auto* screen = new QWidget(parent);
                                        screen->setObjectName(QStringLiteral("frmPlanoTrabalho"));
                                        return screen;
                                    }));
        QVERIFY(w.action(QStringLiteral("btPlanoTrabalho"))->isEnabled());
        QTest::mouseClick(w.toolButton(QStringLiteral("btPlanoTrabalho")), Qt::LeftButton);
        QCOMPARE(created, 1);
        QCOMPARE(seen, &s.session());
        QWidget* screen = w.childScreen(QStringLiteral("TfrmPlanoTrabalho"));
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("frmPlanoTrabalho"));
        // Through the session, a screen reaches the one that is open.
        QCOMPARE(s.session().openChildScreen(QStringLiteral("TfrmPlanoTrabalho")), screen);
        QCOMPARE(created, 1);
        QCOMPARE(s.session().openChildScreen(QStringLiteral("TfrmSemDescricao")), nullptr);
        screen->parentWidget()->close();
        QTRY_VERIFY(!w.childScreen(QStringLiteral("TfrmPlanoTrabalho")));
        // Taken away again, the command is disabled.
        QVERIFY(s.screens().provide(QStringLiteral("TfrmPlanoTrabalho"), {}));
        QVERIFY(!w.action(QStringLiteral("btPlanoTrabalho"))->isEnabled());
        QVERIFY(!s.screens().provide(QStringLiteral("TfrmSemDescricao"), {}));
    }
};

VELTRA_TEST_MAIN(TestScreenRegistry)
#include "tst_screenregistry.moc"
