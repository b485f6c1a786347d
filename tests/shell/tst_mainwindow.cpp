// The main window's create, show, activate and close steps.

#include <QLabel>
#include <QStatusTipEvent>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "shell/TfrmPrincipal.h"
#include "support/TestSupport.h"

using namespace core;

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestDatabase> db;
    std::unique_ptr<testing::ProgramFolder> folder;
    std::unique_ptr<TDM> dm;

    void setParam(const QString& key, const QString& value) {
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("DELETE FROM TAB_PARAMETROS WHERE CHAVE = ?"), {key});
        if (!value.isNull())
            ExecStatement(QStringLiteral(
                              "INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
                          {NextGeneratorValue(QStringLiteral("GEN_TAB_PARAMETROS_ID")), key, key, value});
        CommitWork();
    }

private slots:
    void initTestCase() {
        db = std::make_unique<testing::TestDatabase>(QStringLiteral("main"));
        folder = std::make_unique<testing::ProgramFolder>();
        dm = std::make_unique<TDM>();
        dm->connect(db->name(), db->user(), db->password());
    }
    void cleanupTestCase() {
        dm.reset();
        folder.reset();
        db.reset();
    }

    void captionCarriesTheVersion() {
        shell::TfrmPrincipal w;
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("  VELTRANOSIUM - GESTÃO DE PLANO DE TRABALHO OPLEM / DURVENT - ") +
                     VersionString());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(VersionString())
                    .hasMatch());
        QCOMPARE(w.objectName(), QStringLiteral("frmPrincipal"));
        QCOMPARE(&mainValues(), &w.values());
    }

    // Show step: panels, client identification, background colour, panel 1.
    void showStepReadsTheInstallation() {
        setParam(QStringLiteral("GER_FUNDO_TELA"), QString());
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QString());
        dlg::Recorder rec;
        shell::TfrmPrincipal w;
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
        QVERIFY(rec.messages().isEmpty());

        setParam(QStringLiteral("GER_FUNDO_TELA"), QStringLiteral("clSkyBlue"));
        shell::TfrmPrincipal w2;
        w2.show();
        QCOMPARE(w2.values().tela_color, QStringLiteral("clSkyBlue"));
        setParam(QStringLiteral("GER_FUNDO_TELA"), QString());
    }

    void wallpaperIsLoadedOrItsErrorShown() {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString good = folder->file(QStringLiteral("fundo.png"));
        QVERIFY(img.save(good));
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QDir::toNativeSeparators(good));
        {
            dlg::Recorder rec;
            shell::TfrmPrincipal w;
            w.show();
            QCOMPARE(w.mdiArea()->wallpaper().size(), QSize(40, 30));
            QVERIFY(rec.messages().isEmpty());
            QImage shot = w.mdiArea()->viewport()->grab().toImage();
            QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::red));
        }
        for (const QString& bad :
             {folder->file(QStringLiteral("nao_existe.bmp")), folder->file(QStringLiteral("texto.png"))}) {
            QFile f(folder->file(QStringLiteral("texto.png")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("isto não é uma imagem");
            f.close();
            setParam(QStringLiteral("LOGO_PAPELPAREDE"), bad);
            dlg::Recorder rec;
            shell::TfrmPrincipal w;
            w.show();
            QVERIFY(w.mdiArea()->wallpaper().isNull());
            QCOMPARE(rec.messages().size(), 1);
            QCOMPARE(rec.messages()[0].icon, dlg::Icon::Error);
            QVERIFY(rec.messages()[0].text.contains(bad));
        }
        setParam(QStringLiteral("LOGO_PAPELPAREDE"), QString());
    }

    void activationIsTraced() {
        shell::TfrmPrincipal w;
        w.show();
        folder->clearTrace();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(folder->traceLines().size() >= 1);
        QCOMPARE(testing::traceText(folder->traceLines().last()), QStringLiteral("FormActivate"));
    }

    void hintsGoToPanelThree() {
        shell::TfrmPrincipal w;
        QStatusTipEvent tip(QStringLiteral(" Consulta Plano de Trabalho"));
        QCoreApplication::sendEvent(&w, &tip);
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral(" Consulta Plano de Trabalho"));
    }

    // "No" keeps the window; "Yes" closes it and the program's open work is committed.
    void closingAsksFirst() {
        dlg::Recorder rec;
        shell::TfrmPrincipal w;
        QSignalSpy closing(&w, &shell::TfrmPrincipal::closing);
        w.show();
        rec.answer(dlg::No);
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(rec.messages().size(), 1);
        const dlg::Request q = rec.messages()[0];
        QCOMPARE(q.text, QStringLiteral("Deseja Realmente Sair do Sistema ?"));
        QCOMPARE(q.caption, QStringLiteral("Confirmação"));
        QCOMPARE(q.icon, dlg::Icon::Question);
        QCOMPARE(q.buttons, dlg::Yes | dlg::No);

        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("UPDATE EMPRESAS SET SIGLA = 'FIM' WHERE COD_EMPRESA = 1"));
        rec.answer(dlg::Yes);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(closing.count(), 1);
        dm->close();
        dm->connect(db->name(), db->user(), db->password());
        OpenQuery(Query1, QStringLiteral("SELECT SIGLA FROM EMPRESAS WHERE COD_EMPRESA = 1"));
        QCOMPARE(FieldText(Query1, QStringLiteral("SIGLA")), QStringLiteral("FIM"));
    }
};

VELTRA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
