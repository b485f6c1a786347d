// The main window's create, show, activate and close steps.

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "core/MainValues.h"
#include "shell/AboutDialog.h"
#include "shell/MainWindow.h"
#include "shell/UpdateHistoryDialog.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

using namespace core;

class TestMainWindow : public QObject {
    Q_OBJECT

    testing::Installation inst;
    testing::TestDatabase* db = nullptr;
    testing::ProgramFolder* folder = nullptr;
    DataModule* dm = nullptr;
    framework::ScreenRegistry screens;

    // Replaces one row of TAB_PARAMETROS in its own committed transaction. The delete runs first,
    // so a key never holds two rows. A null value leaves the key absent, which is how the cases
    // reset a parameter: setParam("GER_FUNDO_TELA", QString()) deletes the row and inserts
    // nothing.
    void setParam(const QString& key, const QString& value) {
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("DELETE FROM TAB_PARAMETROS WHERE CHAVE = ?"), {key});
        // The check is isNull, not isEmpty, so an empty but non-null string still inserts a row
        // whose VALOR is empty.
        if (!value.isNull())
            ExecStatement(QStringLiteral(
                              "INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
                          {NextGeneratorValue(QStringLiteral("GEN_TAB_PARAMETROS_ID")), key, key, value});
        // The commit happens before the case builds its window, so the window reads the new value
        // when it is shown.
        CommitWork();
    }

private slots:
    // Runs once before every case. The installation named "main" is opened first, because the
    // pointers below and the screen registry are taken from it or filled after it.
    void initTestCase() {
        inst.open(QStringLiteral("main"));
        db = &inst.db();
        folder = &inst.folder();
        dm = &inst.dm();
        testing::registerAllScreens(screens);
    }
    // Runs once after the last case and closes the installation that every case shared.
    void cleanupTestCase() { inst.close(); }

    void captionCarriesTheVersion() {
        shell::MainWindow w(screens);
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("  VELTRANOSIUM - GESTÃO DE PLANO DE TRABALHO OPLEM / DURVENT - ") +
                     VersionString());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(VersionString())
                    .hasMatch());
        QCOMPARE(w.objectName(), QStringLiteral("frmPrincipal"));
        // The window's values object is the same one that mainValues() returns. Code that writes
        // panels through mainValues() therefore reaches this window.
        QCOMPARE(&mainValues(), &w.values());
    }

    // Show step: panels, client identification, background colour, panel 1.
    void showStepReadsTheInstallation() {
        // Both parameters are cleared, so the show step falls back to the default colour clBtnFace
        // and to no wallpaper.
        setParam(QStringLiteral("GER_FUNDO_TELA"), QString());
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QString());
        platform::dialogs::Recorder rec;
        shell::MainWindow w(screens);
        // Panel 3 is set before show, to prove that show clears panels 0 and 3 and writes the
        // window's name into panel 1.
        w.values().setPanel(3, QStringLiteral("velho"));
        w.show();
        QCOMPARE(w.values().ident_cliente, QStringLiteral("OPLEM / DURVENT"));
        QCOMPARE(w.values().tela_color, QStringLiteral("clBtnFace"));
        QCOMPARE(w.values().panel(1), QStringLiteral("frmPrincipal"));
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("frmPrincipal"));
        QCOMPARE(w.values().panel(0), QString());
        QCOMPARE(w.values().panel(3), QString());
        QCOMPARE(w.values().banco, QStringLiteral("FIREBIRD"));
        QVERIFY(w.mdiArea()->wallpaper().isNull());
        // The recorder captures message boxes instead of displaying them. An empty list means the
        // show step raised no message.
        QVERIFY(rec.messages().isEmpty());

        // A second window is built after the parameter changes, because the colour is read during
        // the show step and not later.
        setParam(QStringLiteral("GER_FUNDO_TELA"), QStringLiteral("clSkyBlue"));
        shell::MainWindow w2(screens);
        w2.show();
        QCOMPARE(w2.values().tela_color, QStringLiteral("clSkyBlue"));
        // Clears the colour again so that later cases see the default.
        setParam(QStringLiteral("GER_FUNDO_TELA"), QString());
    }

    void wallpaperIsLoadedOrItsErrorShown() {
        // A 40x30 red image is saved in the program folder. Its path is stored with native
        // separators, and the loaded wallpaper must report the same size.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString good = folder->file(QStringLiteral("fundo.png"));
        QVERIFY(img.save(good));
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QDir::toNativeSeparators(good));
        {
            platform::dialogs::Recorder rec;
            shell::MainWindow w(screens);
            w.show();
            QCOMPARE(w.mdiArea()->wallpaper().size(), QSize(40, 30));
            QVERIFY(rec.messages().isEmpty());
            // Grabbing the viewport and checking its centre pixel proves that the wallpaper is
            // drawn, not just loaded.
            QImage shot = w.mdiArea()->viewport()->grab().toImage();
            QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::red));
        }
        // There are two failing paths: a file that does not exist, and a .png file whose content
        // is text. Each must leave no wallpaper and raise exactly one error box that names the
        // path.
        for (const QString& bad :
             {folder->file(QStringLiteral("nao_existe.bmp")), folder->file(QStringLiteral("texto.png"))}) {
            // texto.png is rewritten on every pass, including the missing-file pass, so it already
            // exists with text content when the second path is tried.
            QFile f(folder->file(QStringLiteral("texto.png")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("isto não é uma imagem");
            f.close();
            setParam(QStringLiteral("LOGO_PAPELPAREDE"), bad);
            platform::dialogs::Recorder rec;
            shell::MainWindow w(screens);
            w.show();
            QVERIFY(w.mdiArea()->wallpaper().isNull());
            QCOMPARE(rec.messages().size(), 1);
            QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);
            QVERIFY(rec.messages()[0].text.contains(bad));
        }
        // An emptied field of the configuration screen is stored as "NULL": no picture, no box.
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QStringLiteral("NULL"));
        {
            platform::dialogs::Recorder rec;
            shell::MainWindow w(screens);
            w.show();
            QVERIFY(w.mdiArea()->wallpaper().isNull());
            // On failure, the texts of any unexpected boxes are joined with '|' into the failure
            // message.
            QVERIFY2(rec.messages().isEmpty(), qPrintable(rec.messageTexts().join(u'|')));
        }
        // Removes the parameter so that no later window tries to load a wallpaper.
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QString());
    }

    // The status bar's panels show their whole text: a long screen name is
    // not cut; the hint panel takes what is left.
    void statusPanelsFitTheirText() {
        platform::dialogs::Recorder rec;
        shell::MainWindow w(screens);
        // A width of 1200 leaves room for the three fixed panels even with the longest screen name
        // tried below.
        w.resize(1200, 700);
        w.show();
        // Waits for exposure, so the status bar has been laid out and the label widths are real.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString& name : {QStringLiteral("frmCadastroParametro"),
                                    QStringLiteral("frmAudCadPlanoTrabalho"), QStringLiteral("PRI0001")}) {
            w.values().setPanel(1, name);
            w.values().setPanel(0, QStringLiteral("ADMINISTRADOR_GERAL"));
            w.values().setPanel(2, QStringLiteral("ASSOCIAÇÃO COMERCIAL, INDUSTRIAL E DE SERVIÇOS"));
            // Lets the labels resize after their texts change, before the widths are measured.
            QApplication::processEvents();
            for (int i : {0, 1, 2}) {
                QLabel* panel = w.statusPanel(i);
                // The width needed is the text's advance plus the frame on both sides. A text of
                // 150 pixels with a frame of 1 needs 152.
                const int needed =
                    panel->fontMetrics().horizontalAdvance(panel->text()) + 2 * panel->frameWidth();
                QVERIFY2(
                    panel->width() >= needed,
                    qPrintable(
                        QStringLiteral("%1: %2 < %3").arg(panel->text()).arg(panel->width()).arg(needed)));
            }
            // Even the short name PRI0001 keeps panel 1 at least 80 wide, and panel 3, the hint
            // panel, keeps more than 100 of what is left.
            QVERIFY(w.statusPanel(1)->width() >= 80);
            QVERIFY(w.statusPanel(3)->width() > 100);
        }
    }

    void activationIsTraced() {
        shell::MainWindow w(screens);
        w.show();
        // The trace is cleared after show, so only lines written by the activation itself remain.
        folder->clearTrace();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Polls until at least one line appears, since activation arrives through the event loop.
        // The last line must then be the activation entry.
        QTRY_VERIFY(folder->traceLines().size() >= 1);
        QCOMPARE(testing::traceText(folder->traceLines().last()), QStringLiteral("FormActivate"));
    }

    void hintsGoToPanelThree() {
        shell::MainWindow w(screens);
        // A status tip sent straight to the window is handled synchronously. It lands in panel 3
        // unchanged, leading space included.
        QStatusTipEvent tip(QStringLiteral(" Consulta Plano de Trabalho"));
        QCoreApplication::sendEvent(&w, &tip);
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral(" Consulta Plano de Trabalho"));
    }

    // Every menu entry with its caption, in order.
    void menuCaptions() {
        shell::MainWindow w(screens);
        // The walk is held in a std::function so the lambda can call itself for submenus.
        // Separators are skipped, and each caption is prefixed by its parents joined with " / ".
        std::function<QStringList(const QList<QAction*>&, const QString&)> walk =
            [&](const QList<QAction*>& actions, const QString& path) {
                QStringList out;
                for (QAction* a : actions) {
                    if (a->isSeparator()) continue;
                    const QString here =
                        path.isEmpty() ? a->text() : path + QStringLiteral(" / ") + a->text();
                    out << here;
                    if (a->menu()) out += walk(a->menu()->actions(), here);
                }
                return out;
            };
        // Walks from the menu bar's top-level actions with an empty path, so top-level entries
        // appear bare.
        const QStringList menu = walk(w.menuBar()->actions(), QString());
        const QStringList expected = {
            "Cadastros",
            "Cadastros / Cadastro da Agenda",
            "Cadastros / Cadastro da Agenda / Agenda",
            "Cadastros / Cadastro da Agenda / Status",
            "Cadastros / Cadastro de Plano de Gestáo de Atividades",
            "Cadastros / Cadastro de Plano de Gestáo de Atividades / Atividades",
            "Cadastros / Cadastro de Plano de Gestáo de Atividades / Atividade Principal",
            "Cadastros / Cadastro de Plano de Gestáo de Atividades / Responsável",
            "Cadastros / Cadastro de Plano de Gestáo de Atividades / Situação",
            "Cadastros / Cadastro de Empresas",
            "Cadastros / Cadastro de Plano de Trabalho",
            "Cadastros / Cadastro de Plano de Trabalho / Plano de Trabalho",
            "Cadastros / Cadastro de Plano de Trabalho / Área/Departamento",
            "Cadastros / Cadastro de Plano de Trabalho / Entidades/Instituições",
            "Cadastros / Cadastro de Plano de Trabalho / Status",
            "Cadastros / Cadastro de Projetos",
            "Cadastros / Cadastro de Projetos / Projetos",
            "Cadastros / Cadastro de Projetos / Consulta de Projetos",
            "Cadastros / Cadastro de Projetos / Status de Projetos",
            "Cadastros / Cadastro de Responsáveis",
            "Relatórios",
            "Relatórios / Relatório Geral",
            "Relatórios / Relação de  Empresa/Entidade x Área/Departamento",
            "Relatórios / Relação de Projetos",
            "Relatórios / Relação de Reuniões/Eventos por Email",
            "Relatórios / Relação de Atividades",
            "Relatórios / Impressáo da Agenda",
            "Configurações",
            "Configurações / Configurações",
            "Segurança",
            "Segurança / Usuários",
            "Segurança / Perfil de Usuário",
            "Segurança / Troca de Senha",
            "Segurança / Efetuar Logof",
            "Segurança / Auditoria",
            "Ajuda",
            "Ajuda / Sobre o Sistema",
            "Ajuda / Contato com Suporte",
            "Ajuda / Atualização do Sistema",
            "Sair",
        };
        // The comparison is exact and in order, so any caption change, added entry or reordering,
        // spacing and accents included, makes this fail.
        QCOMPARE(menu, expected);
        // The toolbar's four buttons and their hints.
        const QStringList hints = {" Consulta Plano de Trabalho", " Consulta Projetos",
                                   " Agenda deReuniões e Eventos", " Efetuar Logof"};
        const QStringList names = {"btPlanoTrabalho", "btProjetos", "btAgenda", "botao_logof"};
        // Each of the four toolbar actions keeps its leading space in the status tip, while the
        // button's tooltip is the same text trimmed.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.action(names[i])->statusTip(), hints[i]);
            // The icon alone says nothing: each button has its tip.
            QCOMPARE(w.toolButton(names[i])->toolTip(), hints[i].trimmed());
        }
        // The project list, on the toolbar, is in the projects menu too.
        QCOMPARE(screens.findByCommand(QStringLiteral("mnuConsultaProjetos")),
                 screens.findByCommand(QStringLiteral("btProjetos")));
        // Checks that the project list is reachable and enabled from the menu, not only from the
        // toolbar.
        QVERIFY(w.action(QStringLiteral("mnuConsultaProjetos"))->isEnabled());
        // The reports' commands are offered.
        QVERIFY(w.action(QStringLiteral("mnuRelAtividades"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("mnuRelProjetos"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("mnuRelGeral"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("mnuSobre"))->isEnabled());
    }

    // A child screen exists once; a modal screen is created anew each time.
    void childAndModalScreens() {
        // A registry of its own: the screens provided here stay out of the other cases.
        framework::ScreenRegistry own;
        // This registry belongs to this case alone, so the providers installed below do not
        // replace screens for the other cases.
        testing::registerAllScreens(own);
        shell::MainWindow w(own);
        w.show();
        int created = 0;
        // The provider is installed after the window is built and counts each creation. The window
        // must look providers up when a command fires, or the counter would never move.
        own.provide(QStringLiteral("TfrmAgenda"), [&](framework::Session&, QWidget* parent) {
            ++created;
            auto* s = new QWidget(parent);
            s->setObjectName(QStringLiteral("frmAgenda"));
            return s;
        });
        QVERIFY(w.action(QStringLiteral("mnuAgenda"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("btAgenda"))->isEnabled());
        w.action(QStringLiteral("mnuAgenda"))->trigger();
        QWidget* first = w.childScreen(QStringLiteral("TfrmAgenda"));
        QVERIFY(first);
        // Minimizing and then clicking the toolbar button shows that reopening restores the
        // existing screen rather than creating a second one: the count stays at 1, and there is
        // still one sub-window.
        first->parentWidget()->showMinimized();
        QTest::mouseClick(w.toolButton(QStringLiteral("btAgenda")), Qt::LeftButton);  // the agenda browser
        QCOMPARE(created, 1);
        QCOMPARE(w.childScreen(QStringLiteral("TfrmAgenda")), first);
        QVERIFY(!first->parentWidget()->isMinimized());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        // Closed, the next opening creates a fresh screen.
        first->parentWidget()->close();
        // Polls because the window forgets the child only after the close has been processed. The
        // next trigger must then create a fresh screen, which makes the count 2.
        QTRY_VERIFY(!w.childScreen(QStringLiteral("TfrmAgenda")));
        w.action(QStringLiteral("mnuAgenda"))->trigger();
        QCOMPARE(created, 2);

        // The recorder also lists each modal dialog by object name. Two triggers must give two
        // creations and two modal runs.
        platform::dialogs::Recorder rec;
        int reports = 0;
        own.provide(QStringLiteral("TfrmRelatorioGeral"), [&](framework::Session&, QWidget* parent) {
            ++reports;
            auto* d = new QDialog(parent);
            d->setObjectName(QStringLiteral("frmRelatorioGeral"));
            return d;
        });
        w.action(QStringLiteral("mnuRelGeral"))->trigger();
        w.action(QStringLiteral("mnuRelGeral"))->trigger();
        QCOMPARE(reports, 2);
        QCOMPARE(rec.modals,
                 (QStringList{QStringLiteral("frmRelatorioGeral"), QStringLiteral("frmRelatorioGeral")}));
        // The work-plan "Status" entry opens the status screen.
        own.provide(QStringLiteral("TfrmCadStatus"),
                    [](framework::Session&, QWidget* parent) { return new QWidget(parent); });
        w.action(QStringLiteral("mnuStatusPlano"))->trigger();
        QVERIFY(w.childScreen(QStringLiteral("TfrmCadStatus")));
    }

    void installerDownload() {
        shell::MainWindow w(screens);
        platform::dialogs::Recorder rec;
        // With no data module attached there is no server address, so the command shows one
        // message instead of opening anything.
        w.action(QStringLiteral("mnuAtualizacao"))->trigger();  // no data module: no address
        QCOMPARE(rec.messages().size(), 1);
        folder->writeIni(QStringLiteral("[VELTRANOSIUM]\nSERVIDOR_DOWNLOAD=www.fornecedor.com.br/\n"));
        DataModule other;
        // The data module is attached before DataModuleCreate runs, and the ini file naming the
        // server is written before both.
        w.attachDataModule(other);
        other.DataModuleCreate();
        rec.clear();
        w.action(QStringLiteral("mnuAtualizacao"))->trigger();
        // Exactly one open-URL request is made. It prefixes the configured server with the https
        // scheme and appends the download path and installer name.
        QCOMPARE(rec.requests.size(), 1);
        QCOMPARE(rec.requests[0].kind, platform::dialogs::Kind::OpenUrl);
        QCOMPARE(rec.requests[0].text,
                 QStringLiteral("https://www.fornecedor.com.br/download/setup_veltranosium.exe"));
        // Empties the ini file again, so no later case finds the server setting.
        folder->writeIni(QString());
    }

    // The about box and the list of the system's updates.
    void aboutBoxAndUpdateList() {
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QString());
        SetWorkTransaction(true);
        // UPDATE OR INSERT matching TIPO keeps a single row of type 2 even when the case runs
        // again against the same database.
        ExecStatement(
            QStringLiteral("UPDATE OR INSERT INTO VERSAO_BANCO (TIPO, DESCRICAO, VALOR) VALUES (2, "
                           "'CONTADORES', 'ATIVO') MATCHING (TIPO)"));
        // Rows are inserted out of ID order, and one belongs to another system. The list must show
        // only this system's rows, newest date first, with 2024.3a ahead of 2024.3b where the
        // dates tie, and dates formatted as day/month/year.
        for (const auto& [id, sistema, versao, data] :
             std::initializer_list<std::tuple<int, const char*, const char*, QDate>>{
                 {1, "VELTRANOSIUM", "2024.1", QDate(2024, 1, 10)},
                 {3, "VELTRANOSIUM", "2024.3b", QDate(2024, 3, 5)},
                 {2, "VELTRANOSIUM", "2024.3a", QDate(2024, 3, 5)},
                 {4, "OUTRO", "9.9", QDate(2025, 1, 1)}})
            ExecStatement(QStringLiteral("INSERT INTO VERSAO_ATUALIZACAO (ID, SISTEMA, VERSAO, DATA, "
                                         "DESCRICAO) VALUES (?, ?, ?, ?, ?)"),
                          {id, QLatin1String(sistema), QLatin1String(versao), data,
                           QStringLiteral("nota ") + QLatin1String(versao)});
        CommitWork();
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        shell::AboutDialog about;
        about.show();
        // The about box must open centred on the primary screen's available area, and so must the
        // update list checked below.
        QCOMPARE(about.frameGeometry().center(), screenCentre);
        QCOMPARE(about.descr_sistema->text(), QStringLiteral("MARDEVOLO"));
        QCOMPARE(about.versao_banco->text(),
                 QStringLiteral("Versão do Banco de Dados  %1").arg(core::schemaVersion()));
        QCOMPARE(about.versao_sistema->text(), QStringLiteral("Versão do Sistema  ") + VersionString());
        QVERIFY(about.versao->text().startsWith(QStringLiteral("Data do Executável  ")));
        platform::dialogs::Recorder rec;
        QStringList rows;
        // The hook runs while the dialog is modal, so the rows are read before the dialog closes
        // and is destroyed.
        rec.onModal = [&](QDialog* d) {
            QCOMPARE(d->frameGeometry().center(), screenCentre);
            auto* list = d->findChild<QTreeWidget*>(QStringLiteral("lista"));
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* it = list->topLevelItem(i);
                rows << it->text(0) + QLatin1Char('|') + it->text(1) + QLatin1Char('|') + it->text(2);
            }
        };
        QTest::mouseClick(about.btAtualizacoes, Qt::LeftButton);
        QCOMPARE(rows, (QStringList{"2024.3a|05/03/2024|nota 2024.3a", "2024.3b|05/03/2024|nota 2024.3b",
                                    "2024.1|10/01/2024|nota 2024.1"}));
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("DELETE FROM VERSAO_ATUALIZACAO"));
        CommitWork();
        shell::UpdateHistoryDialog empty;
        empty.show();
        // Once the table is emptied, the update list opens with no rows and does not fail.
        QCOMPARE(empty.lista->topLevelItemCount(), 0);
    }

    // A release note of any length is stored and listed whole.
    void longReleaseNoteIsListed() {
        QString note;
        // Appends numbered phrases until the note reaches at least 6000 characters, so it exceeds
        // any short text column.
        for (int i = 0; note.size() < 6000; ++i) note += QStringLiteral("Correção %1 na agenda; ").arg(i);
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("INSERT INTO VERSAO_ATUALIZACAO (ID, SISTEMA, VERSAO, DATA, DESCRICAO) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {7, QStringLiteral("VELTRANOSIUM"), QStringLiteral("2025.7"), QDate(2025, 7, 1), note});
        CommitWork();
        shell::AboutDialog about;
        about.show();
        platform::dialogs::Recorder rec;
        QStringList rows;
        rec.onModal = [&](QDialog* d) {
            auto* list = d->findChild<QTreeWidget*>(QStringLiteral("lista"));
            for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(2);
        };
        QTest::mouseClick(about.btAtualizacoes, Qt::LeftButton);
        // The third column must hold the note whole, with no truncation, and no error box may
        // appear.
        QCOMPARE(rows, QStringList{note});
        QVERIFY(rec.messages().isEmpty());
        // Removes the row so later cases start with an empty update table.
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("DELETE FROM VERSAO_ATUALIZACAO"));
        CommitWork();
    }

    // A database version that cannot be read shows "0 " in the about box.
    void aboutBoxWithoutVersionShowsZero() {
        SetWorkTransaction(true);
        // Renumbering the type 1 row hides the schema version from the about box.
        ExecStatement(QStringLiteral("UPDATE VERSAO_BANCO SET TIPO = 9 WHERE TIPO = 1"));
        CommitWork();
        shell::AboutDialog about;
        about.show();
        // The label is read before the row is restored, and the row is restored before the
        // comparison. A failing comparison would then not leave the table changed.
        const QString label = about.versao_banco->text();
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE VERSAO_BANCO SET TIPO = 1 WHERE TIPO = 9"));
        CommitWork();
        QCOMPARE(label, QStringLiteral("Versão do Banco de Dados  0 "));
    }

    // "No" keeps the window; "Yes" closes it and the program's open work is committed.
    void closingAsksFirst() {
        platform::dialogs::Recorder rec;
        shell::MainWindow w(screens);
        // The spy counts the window's closing signal, which must fire only when the user confirms.
        QSignalSpy closing(&w, &shell::MainWindow::closing);
        w.show();
        // The answer is queued before close is called, because the confirmation box is asked
        // during the close.
        rec.answer(platform::dialogs::No);
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(rec.messages().size(), 1);
        const platform::dialogs::Request q = rec.messages()[0];
        QCOMPARE(q.text, QStringLiteral("Deseja Realmente Sair do Sistema ?"));
        QCOMPARE(q.caption, QStringLiteral("Confirmação"));
        QCOMPARE(q.icon, platform::dialogs::Icon::Question);
        QCOMPARE(q.buttons, platform::dialogs::Yes | platform::dialogs::No);

        // Opens a transaction and leaves this update uncommitted, so it can reach the database
        // only through the commit made when the window closes.
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = 'FIM' WHERE COD_EMPRESA = 1"));
        rec.answer(platform::dialogs::Yes);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(closing.count(), 1);
        // Reconnecting the shared data module drops its old connection. The value is then read
        // afresh, so "FIM" appears only if it was committed.
        dm->close();
        dm->connect(db->name(), db->user(), db->password());
        OpenQuery(Query1, QStringLiteral("SELECT SIGLA FROM EMPRESAS WHERE COD_EMPRESA = 1"));
        QCOMPARE(FieldText(Query1, QStringLiteral("SIGLA")), QStringLiteral("FIM"));
    }
};

// Generates the test program's entry point for this class. The moc include below supplies the code
// for its Q_OBJECT slots.
VELTRA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
