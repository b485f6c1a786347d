// What every screen on the base record form inherits, on real catalogue
// screens of a logged-in session: function keys only on buttons the user
// could click, Enter to the next field, the trace lines and the status bar,
// one window per screen, a fresh idle screen after closing.

#include <QMdiArea>
#include <QPointer>
#include <QSignalSpy>

#include <QGridLayout>
#include <QTableView>
#include "core/AppInfo.h"
#include "support/ScreenDriver.h"
#include "support/StatusRecordScreen.h"

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "platform/access/AccessControl.h"
#include "workplan/WorkPlanCatalogues.h"

using framework::CatalogueScreen;
using testing::TestSession;

namespace {

const QString kStatus = QStringLiteral("TfrmCadStatus");
const QString kPga = QStringLiteral("TfrmCadResponsavelPGA");
}  // namespace

class TestRecordScreen : public QObject {
    Q_OBJECT

    TestSession s;
    // Boxes nobody expects in a case (e.g. the missing documents folder at show) are answered too.
    std::unique_ptr<platform::dialogs::Recorder> anyBox;

    QString count(const QString& table) {
        return testing::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    }
    bool traced(const QString& label, const QString& value) {
        const QString want = core::traceValueText(label, value);
        for (const QString& l : s.installation().folder().traceLines())
            if (testing::traceText(l) == want) return true;
        return false;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("recordscreen"));
        QVERIFY(s.loggedIn());
        s.mainWindow().activateWindow();
        QApplication::setActiveWindow(&s.mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
        testing::exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (10, 'EM "
                           "ANDAMENTO', 'S', 1)"));
    }
    void cleanupTestCase() { s.close(); }
    void init() { anyBox = std::make_unique<platform::dialogs::Recorder>(); }
    void cleanup() {
        QVERIFY(testing::closeCatalogue(s, kStatus));
        QVERIFY(testing::closeCatalogue(s, kPga));
        anyBox.reset();
    }

    // F2 on a disabled "Salvar" does nothing; on the screen without documents the
    // granted but hidden "Imprimir" and "Pesquisar" stay hidden, and F6/F7 do nothing.
    void functionKeysNeedAnEnabledButton() {
        platform::dialogs::Recorder rec;
        CatalogueScreen* screen = testing::openCatalogue(s, kStatus);
        QVERIFY(screen);
        QVERIFY(!testing::barButton(screen, "Salvar")->isEnabled());
        QVERIFY(!testing::barButton(screen, "Imprimir")->isVisible());
        QVERIFY(!testing::barButton(screen, "Pesquisar")->isVisible());
        const QString before = count(QStringLiteral("STATUS_TRABALHO"));
        for (int key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F6, Qt::Key_F7}) testing::pressKey(key);
        QCOMPARE(count(QStringLiteral("STATUS_TRABALHO")), before);
        QVERIFY(rec.messages().isEmpty());
        QVERIFY(screen->codeField()->hasFocus());
    }

    // F4 for a user whose profile hides "Excluir" does nothing, although the
    // loaded record has the button enabled.
    void functionKeyCannotPassARight() {
        platform::access::User u;
        u.name = QStringLiteral("RESTRITO");
        u.login = QStringLiteral("RESTRITO");
        u.privileged = false;
        const int id = s.access().saveUser(u, false, QStringLiteral("r3strito"));
        s.access().saveRights(id, {QStringLiteral("mnuStatusPlano")},
                              {QStringLiteral("frmCadStatus|Salvar")});
        QVERIFY(s.access().checkLogin(QStringLiteral("RESTRITO"), QStringLiteral("r3strito")));
        CatalogueScreen* screen = testing::openCatalogue(s, kStatus);
        QVERIFY(screen);
        QVERIFY(!testing::barButton(screen, "Excluir")->isVisible());
        QVERIFY(testing::barButton(screen, "Salvar")->isVisible());
        testing::typeCode(screen, QStringLiteral("10"));
        QVERIFY(testing::barButton(screen, "Excluir")->isEnabled());
        platform::dialogs::Recorder rec;
        rec.answer(platform::dialogs::Yes);
        testing::pressKey(Qt::Key_F4);
        QVERIFY(rec.messages().isEmpty());
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM STATUS_TRABALHO WHERE ID = 10")),
                 QStringLiteral("1"));
        QVERIFY(testing::closeCatalogue(s, kStatus));
        QVERIFY(s.access().checkLogin(TestSession::login(), TestSession::password()));
    }

    // Enter moves to the next field and never reaches the field as a key; from
    // the code field it enters the description, which loads.
    void enterMovesToTheNextField() {
        CatalogueScreen* screen = testing::openCatalogue(s, kStatus);
        QVERIFY(screen);
        QTest::mouseClick(screen->codeField(), Qt::LeftButton);
        QTest::keyClicks(screen->codeField(), "10");
        QSignalSpy codeReturn(screen->codeField(), &QLineEdit::returnPressed);
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
        QVERIFY(screen->descriptionField()->hasFocus());
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("EM ANDAMENTO"));
        QSignalSpy descriptionReturn(screen->descriptionField(), &QLineEdit::returnPressed);
        QTest::keyClick(screen->descriptionField(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(screen->activeBox()->hasFocus());
        QCOMPARE(codeReturn.count(), 0);
        QCOMPARE(descriptionReturn.count(), 0);
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("EM ANDAMENTO"));
    }

    // "Aberto" and the name in panel 1 at activation; "Fechado" and "PRI0001" at close.
    void traceAndStatusBar() {
        s.installation().folder().clearTrace();
        CatalogueScreen* screen = testing::openCatalogue(s, kStatus);
        QVERIFY(screen);
        QTRY_VERIFY(traced(QStringLiteral("Aberto"), QStringLiteral("frmCadStatus")));
        QCOMPARE(s.session().values->panel(1), QStringLiteral("frmCadStatus"));
        QVERIFY(!traced(QStringLiteral("Fechado"), QStringLiteral("frmCadStatus")));
        QVERIFY(testing::closeCatalogue(s, kStatus));
        QVERIFY(traced(QStringLiteral("Fechado"), QStringLiteral("frmCadStatus")));
        QCOMPARE(s.session().values->panel(1), QStringLiteral("PRI0001"));
    }

    // The show step sets the process-wide formats: dates day first and times "hh:mm:ss".
    void showStepSetsDateAndTimeFormats() {
        core::setShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        core::setShortTimeFormat(QStringLiteral("HH:mm"));
        CatalogueScreen* screen = testing::openCatalogue(s, kStatus);
        QVERIFY(screen);
        QCOMPARE(core::shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(core::shortTimeFormat(), QStringLiteral("hh:mm:ss"));
    }

    // Opening twice gives one window; after closing, the next opening is fresh and idle.
    void oneWindowThenAFreshOne() {
        CatalogueScreen* first = testing::openCatalogue(s, kStatus);
        QVERIFY(first);
        QCOMPARE(testing::openCatalogue(s, kStatus), first);
        int frames = 0;
        for (QMdiSubWindow* w : s.mainWindow().mdiArea()->subWindowList()) frames += w->widget() == first;
        QCOMPARE(frames, 1);
        testing::typeCode(first, QStringLiteral("10"));
        QCOMPARE(first->state(), framework::RecordCycleScreen::State::Loaded);
        QPointer<CatalogueScreen> old(first);
        QVERIFY(testing::closeCatalogue(s, kStatus));
        QTRY_VERIFY(!old);
        CatalogueScreen* fresh = testing::openCatalogue(s, kStatus);
        QVERIFY(fresh);
        QCOMPARE(fresh->state(), framework::RecordCycleScreen::State::Idle);
        QVERIFY(fresh->codeField()->text().isEmpty());
        QVERIFY(fresh->codeField()->isEnabled());
        QVERIFY(fresh->descriptionField()->text().isEmpty());
        QVERIFY(!testing::barButton(fresh, "Salvar")->isEnabled());
        QVERIFY(!testing::barButton(fresh, "Excluir")->isEnabled());
        QVERIFY(fresh->codeField()->hasFocus());
    }

    // The PGA responsibles' swapped document buttons: F6 is "Anexar", which
    // without a documents folder refuses with the folder message (also shown at show).
    void swappedDocumentButtonsFollowTheKeys() {
        const QString folderMessage = QStringLiteral(
            "Não foi informado o caminho dos documentos.\r\nEntre no Menu / Configurações e infrome o "
            "diretório dos "
            "DOCUMENTOS.");
        platform::dialogs::Recorder rec;
        CatalogueScreen* screen = testing::openCatalogue(s, kPga);
        QVERIFY(screen);
        QCOMPARE(rec.messageTexts(), QStringList{folderMessage});
        QCOMPARE(testing::barButton(screen, "Imprimir")->text(), QStringLiteral("Deletar Doc."));
        QCOMPARE(testing::barButton(screen, "Pesquisar")->text(), QStringLiteral("Anexar"));
        QVERIFY(!testing::barButton(screen, "Pesquisar")->isEnabled());
        QVERIFY(!screen->activeBox()->isChecked());
        testing::typeCode(screen, QString());
        QVERIFY(testing::barButton(screen, "Pesquisar")->isEnabled());
        rec.clear();
        testing::pressKey(Qt::Key_F7);  // "Deletar Doc." is disabled
        QVERIFY(rec.messages().isEmpty());
        testing::pressKey(Qt::Key_F6);
        QCOMPARE(rec.messageTexts(), QStringList{folderMessage});
        // Cancel runs the show step again; the warning, told at the opening, is not repeated.
        rec.clear();
        testing::pressKey(Qt::Key_F3);
        QVERIFY(rec.messages().isEmpty());
        QVERIFY(!testing::barButton(screen, "Pesquisar")->isEnabled());
        QVERIFY(!testing::barButton(screen, "Imprimir")->isEnabled());
    }

    // A double-click on a row of the list puts its code into the code field and
    // the cursor into the description, which loads the row.
    void listDoubleClickLoads() {
        CatalogueScreen* screen = testing::openCatalogue(s, kStatus);
        QVERIFY(screen);
        QTableView* list = screen->list();
        int row = -1;
        for (int r = 0; r < screen->listModel()->rowCount(); ++r)
            if (screen->listModel()->codeAt(r) == QLatin1String("10")) row = r;
        QVERIFY(row >= 0);
        testing::doubleClickRow(list, row);
        QCOMPARE(screen->codeField()->text(), QStringLiteral("10"));
        QVERIFY(screen->descriptionField()->hasFocus());
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
    }

    // The cycle of the record screens: loading when the code field is left, every
    // column written, and the screen stays on the saved record.
    void recordScreenCycle() {
        testing::StatusRecordScreen screen(s.session());
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(screen.codeField()->hasFocus());
        QTest::keyClicks(screen.codeField(), "10");
        QTest::keyClick(screen.codeField(), Qt::Key_Tab);
        QCOMPARE(screen.name->text(), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(screen.state(), framework::RecordCycleScreen::State::Loaded);
        QVERIFY(!screen.codeField()->isEnabled());
        // Entering the name again does not reload over the edit.
        screen.name->setText(QStringLiteral("ANDAMENTO"));
        QTest::mouseClick(screen.name, Qt::LeftButton);
        QCOMPARE(screen.name->text(), QStringLiteral("ANDAMENTO"));
        QTest::keyClick(screen.name, Qt::Key_F2);
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT DESCRICAO || '/' || USUARIO FROM STATUS_TRABALHO WHERE ID = 10")),
                 QStringLiteral("ANDAMENTO/") + TestSession::login());
        QCOMPARE(screen.state(), framework::RecordCycleScreen::State::Loaded);
        QCOMPARE(screen.codeField()->text(), QStringLiteral("10"));
        QVERIFY(testing::barButton(&screen, "Excluir")->isEnabled());
        // A new record keeps its drawn code on the screen.
        QTest::mouseClick(testing::barButton(&screen, "Cancelar"), Qt::LeftButton);
        QVERIFY(screen.codeField()->hasFocus());
        QTest::keyClick(screen.codeField(), Qt::Key_Tab);
        QCOMPARE(screen.state(), framework::RecordCycleScreen::State::New);
        QTest::keyClicks(screen.name, "NOVO");
        QTest::keyClick(screen.name, Qt::Key_F2);
        const QString code = screen.codeField()->text();
        QVERIFY(!code.isEmpty());
        QCOMPARE(testing::scalar(QStringLiteral("SELECT DESCRICAO FROM STATUS_TRABALHO WHERE ID = ?"),
                                 {code.toInt()}),
                 QStringLiteral("NOVO"));
        QCOMPARE(screen.state(), framework::RecordCycleScreen::State::Loaded);
        // "Excluir" keeps its state after a first save, until the record is loaded again.
        QVERIFY(!testing::barButton(&screen, "Excluir")->isEnabled());
        QVERIFY(!screen.codeField()->isEnabled());
        screen.close();
    }

    // The areas screen holds its entity across Cancel and across closing and
    // reopening; without one, saving is refused.
    void areasHoldTheirEntity() {
        testing::exec(QStringLiteral(
            "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (31, 'ALFA', 'S', 1)"));
        testing::exec(QStringLiteral(
            "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (32, 'BETA', 'S', 2)"));
        testing::exec(
            QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, "
                           "ID_TIPO_TRABALHO) VALUES (41, 'AREA BETA', 'S', 1, 32)"));
        const QString key = QStringLiteral("TfrmCadSubItemTrabalho");
        platform::dialogs::Recorder rec;
        auto* screen = qobject_cast<workplan::AreaScreen*>(testing::openCatalogue(s, key));
        QVERIFY(screen);
        QCOMPARE(screen->heldEntity(), QString());
        testing::typeCode(screen, QString());
        testing::typeDescription(screen, QStringLiteral("SEM ENTIDADE"));
        rec.clear();
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Informe à Entidade/Instituição!")});
        QVERIFY(screen->entityList()->hasFocus());
        QCOMPARE(testing::scalar(QStringLiteral(
                     "SELECT COUNT(*) FROM SUB_ITEM_TRABALHO WHERE DESCRICAO = 'SEM ENTIDADE'")),
                 QStringLiteral("0"));
        // Choosing BETA (entities of any company, by name): its areas are listed.
        QTest::keyClick(screen->entityList(), Qt::Key_Down);
        QTest::keyClick(screen->entityList(), Qt::Key_Down);
        QCOMPARE(screen->heldEntity(), QStringLiteral("32"));
        QCOMPARE(screen->listModel()->rows().size(), 1);
        QCOMPARE(screen->listModel()->rows().first().code, QStringLiteral("41"));
        QTest::mouseClick(testing::barButton(screen, "Cancelar"), Qt::LeftButton);
        QCOMPARE(screen->entityList()->heldId(), QStringLiteral("32"));
        testing::typeCode(screen, QString());
        QVERIFY(!screen->codeField()->isEnabled());
        testing::typeDescription(screen, QStringLiteral("NOVA AREA"));
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(testing::scalar(QStringLiteral(
                     "SELECT ID_TIPO_TRABALHO FROM SUB_ITEM_TRABALHO WHERE DESCRICAO = 'NOVA AREA'")),
                 QStringLiteral("32"));
        QVERIFY(testing::closeCatalogue(s, key));
        screen = qobject_cast<workplan::AreaScreen*>(testing::openCatalogue(s, key));
        QVERIFY(screen);
        QCOMPARE(screen->entityList()->heldId(), QStringLiteral("32"));
        QCOMPARE(screen->listModel()->rows().size(), 2);
        // An area of another entity loads by its code, but saving it files a new area under the held entity.
        testing::exec(
            QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, "
                           "ID_TIPO_TRABALHO) VALUES (42, 'AREA ALFA', 'S', 1, 31)"));
        testing::typeCode(screen, QStringLiteral("42"));
        QCOMPARE(screen->descriptionField()->text(), QStringLiteral("AREA ALFA"));
        testing::pressKey(Qt::Key_F2);
        QCOMPARE(testing::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM SUB_ITEM_TRABALHO WHERE DESCRICAO = 'AREA ALFA' "
                                    "AND ID_TIPO_TRABALHO = 32")),
                 QStringLiteral("1"));
        QCOMPARE(
            testing::scalar(QStringLiteral("SELECT ID_TIPO_TRABALHO FROM SUB_ITEM_TRABALHO WHERE ID = 42")),
            QStringLiteral("31"));
        QVERIFY(testing::closeCatalogue(s, key));
        workplan::AreaScreen::setHeldEntity(s.session(), QString());
    }
};

VELTRA_TEST_MAIN(TestRecordScreen)
#include "tst_recordscreen.moc"
