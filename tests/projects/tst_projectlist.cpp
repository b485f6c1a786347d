// The project list and the project relation report, opened from the main
// window: filters, order, the hand-over of a row to the record screen, the
// short letter, and the report's rows and pages.

#include <QCheckBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTableView>

#include "ProjectFixture.h"
#include "core/AppInfo.h"
#include "core/DbSetup.h"
#include "core/DbUpdate.h"
#include "framework/DateFields.h"
#include "framework/PeriodFields.h"
#include "framework/TextListModel.h"
#include "projects/ProjectListScreen.h"
#include "projects/ProjectReportScreen.h"

using projects::ProjectListScreen;
using projects::ProjectReportScreen;

class TestProjectList : public ProjectFixture {
    Q_OBJECT

    int recent_ = 0, old_ = 0, done_ = 0, elsewhere_ = 0, undated_ = 0, statusless_ = 0;

    ProjectListScreen* openList() { return testing::openScreen<ProjectListScreen>(s, kListKey); }
    // The codes listed, in order ("3001 3000").
    QString listed(ProjectListScreen* list) { return testing::rowKeys(list->model()).join(u' '); }
    static QString codes(std::initializer_list<int> ids) {
        QStringList out;
        for (int id : ids) out << QString::number(id);
        return out.join(u' ');
    }
    void doubleClick(ProjectListScreen* list, const QString& code) {
        testing::doubleClickRow(list->list(), list->model()->rowOf(code));
    }

private slots:
    void initTestCase() {
        QVERIFY(setUp(QStringLiteral("projectlist")));
        const QDate today = QDate::currentDate();
        QStringList nine;
        for (int i = 1; i <= 9; ++i) nine << QStringLiteral("texto da seção %1").arg(i);
        recent_ = addProject(QStringLiteral("RECENTE"), today.addDays(-10), kStatusRunning, nine);
        old_ = addProject(QStringLiteral("ANTIGO"), today.addDays(-100), kStatusRunning);
        done_ = addProject(QStringLiteral("CONCLUIDO"), today.addDays(-5), kStatusDone);
        elsewhere_ = addProject(QStringLiteral("DE OUTRA EMPRESA"), today, kStatusRunning, {}, 2);
        undated_ = addProject(QStringLiteral("SEM DATA"), QDate(), kStatusRunning);
        statusless_ = addProject(QStringLiteral("SEM STATUS"), today.addDays(-3), 0);
    }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    void cleanup() { QVERIFY(afterEach()); }

    // Opened on every status ("<TODOS STATUS>", projects without one
    // included) and on the projects from 90 days back, with the undated ones
    // after them; the company's only. A status chosen refreshes; the first
    // entry is every status again. Unchecking the date lists all, oldest
    // first; a date the user sets lists the projects dated from it on.
    void filters() {
        ProjectListScreen* list = openList();
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("frmListaProjetos"));
        QCOMPARE(list->statusList()->currentText(), QStringLiteral("<TODOS STATUS>"));
        QCOMPARE(list->statusList()->heldId(), QString());
        QCOMPARE(list->statusList()->count(), 4);
        QCOMPARE(list->fromDate()->date(), QDate::currentDate().addDays(-90));
        QVERIFY(list->fromDateBox()->isChecked());
        QCOMPARE(list->fromDateBox()->text(), QStringLiteral("Mostrar projetos a partir de "));
        QCOMPARE(listed(list), codes({recent_, done_, statusless_, undated_}));
        QCOMPARE(list->model()->text(0, 1), QStringLiteral("RECENTE"));
        QCOMPARE(list->model()->text(0, 2), QStringLiteral("LOCAL DE RECENTE"));
        QCOMPARE(list->model()->text(0, 3),
                 QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(list->model()->text(3, 1), QStringLiteral("SEM DATA"));
        QCOMPARE(list->model()->text(3, 3), QString());
        QCOMPARE(list->list()->columnWidth(0), 0);
        QVERIFY(list->isStriped());

        QVERIFY(testing::chooseId(list->statusList(), kStatusDone, By::DropDown));
        QCOMPARE(listed(list), codes({done_}));
        QVERIFY(testing::chooseId(list->statusList(), QString(), By::DropDown));
        QCOMPARE(list->statusList()->currentText(), QStringLiteral("<TODOS STATUS>"));
        QCOMPARE(listed(list), codes({recent_, done_, statusless_, undated_}));
        QVERIFY(testing::chooseId(list->statusList(), kStatusRunning, By::DropDown));
        QCOMPARE(listed(list), codes({recent_, undated_}));

        QTest::mouseClick(list->fromDateBox(), Qt::LeftButton);
        QCOMPARE(listed(list), codes({old_, recent_, undated_}));
        QTest::mouseClick(list->fromDateBox(), Qt::LeftButton);
        QCOMPARE(listed(list), codes({recent_, undated_}));
        // A year further back, chosen by the user: the date alone does not
        // refresh; "Atualizar" lists the dated projects from it on.
        list->fromDate()->setFocus();
        list->fromDate()->setCurrentSection(QDateTimeEdit::YearSection);
        QTest::keyClick(list->fromDate(), Qt::Key_Down);
        QCOMPARE(list->fromDate()->date(), QDate::currentDate().addDays(-90).addYears(-1));
        QCOMPARE(listed(list), codes({recent_, undated_}));
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
        QCOMPARE(listed(list), codes({old_, recent_}));
        QVERIFY(testing::chooseId(list->statusList(), QString(), By::DropDown));
        QCOMPARE(listed(list), codes({old_, recent_, done_, statusless_}));
        // Unchecked: every project of the company, the undated last.
        QTest::mouseClick(list->fromDateBox(), Qt::LeftButton);
        QCOMPARE(listed(list), codes({old_, recent_, done_, statusless_, undated_}));
    }

    // The list is in the projects menu as well as on the toolbar, under its
    // own caption. A project changed or added on the record screen is there
    // as it was saved when the list comes forward again (the record closed,
    // or the list called by its command).
    void readsAgainWhenShownAgain() {
        QAction* command = s.mainWindow().action(QStringLiteral("mnuConsultaProjetos"));
        QVERIFY(command && command->isEnabled());
        command->trigger();
        auto* list = qobject_cast<ProjectListScreen*>(s.mainWindow().childScreen(kListKey));
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Consulta de Projetos"));
        QVERIFY(!s.mainWindow().windowTitle().contains(QStringLiteral("Plano de Trabalho")));
        list->list()->selectRow(list->model()->rowOf(QString::number(recent_)));
        const int rows = list->model()->rowCount();
        QString added;
        const auto restore = qScopeGuard([&] {
            testing::exec(QStringLiteral("DELETE FROM PROJETO WHERE ID = ?"), {added.toInt()});
            testing::exec(QStringLiteral("UPDATE PROJETO SET TITULO = 'RECENTE' WHERE ID = ?"), {recent_});
        });

        doubleClick(list, QString::number(recent_));
        auto* record = qobject_cast<ProjectRecordScreen*>(s.mainWindow().childScreen(kRecordKey));
        QVERIFY(record);
        QCOMPARE(record->codeField()->text(), QString::number(recent_));
        testing::typeInto(record->titleField(), QStringLiteral("recente revisto"));
        {
            Recorder rec;
            save(record);
            QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        }
        QVERIFY(close());
        QMdiArea* area = s.mainWindow().mdiArea();
        QTRY_VERIFY(area->currentSubWindow() && area->currentSubWindow()->widget() == list);
        QTRY_COMPARE(list->model()->text(list->model()->rowOf(QString::number(recent_)), 1),
                     QStringLiteral("RECENTE REVISTO"));
        // The row selected stays selected.
        QCOMPARE(list->selectedCode(), QString::number(recent_));

        // A new project, "EM ANDAMENTO" and without a date.
        record = open();
        QVERIFY(record);
        testing::typeCode(record, QString());
        testing::typeInto(record->titleField(), QStringLiteral("novo em andamento"));
        QVERIFY(testing::chooseId(record->statusList(), kStatusRunning, By::DropDown));
        {
            Recorder rec;
            save(record);
            QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!!!")});
        }
        added = record->codeField()->text();
        QVERIFY(!added.isEmpty());
        command->trigger();
        QCOMPARE(s.mainWindow().childScreen(kListKey), list);
        QTRY_COMPARE(list->model()->rowCount(), rows + 1);
        QCOMPARE(list->model()->text(list->model()->rowOf(added), 1), QStringLiteral("NOVO EM ANDAMENTO"));
    }

    // The update that puts the list into the projects menu gives its right
    // to the users and profiles that may open projects, and to no one else:
    // such a user finds it in the menu after logging in.
    void updateGrantsTheMenuCommand() {
        const auto user = [&](const QString& login, const QString& right) {
            platform::access::User u;
            u.name = login;
            u.login = login;
            const int id = s.access().saveUser(u, false, QStringLiteral("s3nha"));
            s.access().saveRights(id, {right}, {});
            return id;
        };
        const int projects = user(QStringLiteral("PROJETOS"), QStringLiteral("mnuProjetos"));
        const int agenda = user(QStringLiteral("AGENDA"), QStringLiteral("mnuAgenda"));
        const QString script = QStringLiteral("VELTRANOSIUM_5.QDX");
        QDir().mkpath(s.installation().folder().file(QStringLiteral("QDX")));
        QVERIFY(QFile::copy(QStringLiteral(QDX_SOURCE_DIR "/") + script,
                            s.installation().folder().file(QStringLiteral("QDX/") + script)));
        testing::exec(QStringLiteral("UPDATE VERSAO_BANCO SET VALOR = '5' WHERE TIPO = 1"));
        {
            Recorder rec;
            core::AtualizaBanco(core::systemName());
            QVERIFY2(rec.requests.isEmpty(), qPrintable(rec.messageTexts().join(u'\n')));
        }
        QDir(s.installation().folder().file(QStringLiteral("QDX"))).removeRecursively();
        QCOMPARE(testing::scalar(QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1")),
                 QString::number(core::schemaVersion()));
        const auto rights = [&](int id) {
            QStringList r = s.access().menuRightsOf(id).values();
            r.sort();
            return r;
        };
        QCOMPARE(rights(projects), (QStringList{"mnuConsultaProjetos", "mnuProjetos"}));
        QCOMPARE(rights(agenda), QStringList{"mnuAgenda"});

        QAction* item = s.mainWindow().action(QStringLiteral("mnuConsultaProjetos"));
        QVERIFY(item);
        QVERIFY(s.access().checkLogin(QStringLiteral("PROJETOS"), QStringLiteral("s3nha")));
        s.access().applyMenuRights();
        QVERIFY(item->isVisible());
        QVERIFY(s.mainWindow().action(QStringLiteral("mnuProjetos"))->isVisible());
        QVERIFY(!s.mainWindow().action(QStringLiteral("mnuStatusProjetos"))->isVisible());
        QVERIFY(s.access().checkLogin(testing::TestSession::login(), testing::TestSession::password()));
        s.access().applyMenuRights();
        QVERIFY(s.mainWindow().action(QStringLiteral("mnuStatusProjetos"))->isVisible());
    }

    // A double click opens the project on the record screen; with edits in
    // hand there the user is asked first, and "Não" keeps them.
    void doubleClickOpensTheProject() {
        ProjectListScreen* list = openList();
        QVERIFY(list);
        QTest::mouseClick(list->fromDateBox(), Qt::LeftButton);
        doubleClick(list, QString::number(recent_));
        auto* record = qobject_cast<ProjectRecordScreen*>(s.mainWindow().childScreen(kRecordKey));
        QVERIFY(record);
        QCOMPARE(record->codeField()->text(), QString::number(recent_));
        QCOMPARE(record->titleField()->text(), QStringLiteral("RECENTE"));
        QCOMPARE(plainSection(QStringLiteral("OBJETIVOS"), recent_),
                 record->section(0)->editor()->toPlainText());

        testing::typeInto(record->placeField(), QStringLiteral("outro lugar"));
        Recorder rec;
        rec.answer(platform::dialogs::No);
        s.session().openChildScreen(kListKey);
        QApplication::processEvents();
        doubleClick(list, QString::number(old_));
        QCOMPARE(rec.messageTexts().size(), 1);
        QCOMPARE(record->codeField()->text(), QString::number(recent_));
        QCOMPARE(record->placeField()->text(), QStringLiteral("OUTRO LUGAR"));
        rec.clear();
        rec.answer(platform::dialogs::Yes);
        s.session().openChildScreen(kListKey);
        QApplication::processEvents();
        doubleClick(list, QString::number(old_));
        QCOMPARE(record->codeField()->text(), QString::number(old_));
        QCOMPARE(record->titleField()->text(), QStringLiteral("ANTIGO"));
    }

    // The short letter: no entity, area or status lines, date and place
    // joined with "-", the first seven sections only; stored and previewed.
    void shortLetter() {
        ProjectListScreen* list = openList();
        QVERIFY(list);
        list->list()->selectRow(list->model()->rowOf(QString::number(recent_)));
        Recorder rec;
        QTest::mouseClick(list->printButton(), Qt::LeftButton);
        QVERIFY(rec.modals.contains(QStringLiteral("frmVisualizacao")));
        const QString id = testing::scalar(QStringLiteral("SELECT MAX(ID) FROM REL_PROJETO"));
        QTextDocument doc;
        platform::richtext::loadStored(
            testing::scalar(QStringLiteral("SELECT RELATORIO FROM REL_PROJETO WHERE ID = ?"), {id.toInt()}),
            &doc);
        const QString text = doc.toPlainText();
        QVERIFY2(text.startsWith(
                     QStringLiteral("Projeto Nº: %1\nRECENTE\nData: %2-LOCAL DE RECENTE\n")
                         .arg(recent_)
                         .arg(QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")))),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Entidade/Instituição")));
        QVERIFY(text.contains(QStringLiteral("7) SUPRIMENTOS:\ntexto da seção 7")));
        QVERIFY(!text.contains(QStringLiteral("8) CONTRAPARTIDAS:")));
        QVERIFY(!text.contains(QStringLiteral("texto da seção 9")));
    }

    // The relation report: opened on every status (projects without one
    // included); the projects within the period, oldest first; with no
    // period, the undated ones too, last; with the end date alone, every
    // project up to it; an end before the start is refused with a message
    // and prints nothing; its pages.
    void relationReport() {
        REQUIRE_POPPLER();
        ProjectReportScreen screen(s.session(), &s.mainWindow());
        screen.show();
        QCOMPARE(screen.statusList()->currentText(), QStringLiteral("<TODOS STATUS>"));
        const QDate today = QDate::currentDate();
        const auto printed = [&] {
            QStringList out;
            for (const QVariantMap& r : screen.printedRows()) out << r.value(QStringLiteral("ID")).toString();
            return out.join(u' ');
        };
        Recorder rec;
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(printed(), codes({old_, recent_, done_, statusless_, undated_}));
        QVERIFY(testing::chooseId(screen.statusList(), kStatusDone, By::DropDown));
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(printed(), codes({done_}));
        QVERIFY(testing::chooseId(screen.statusList(), QString(), By::DropDown));
        QCOMPARE(screen.statusList()->currentText(), QStringLiteral("<TODOS STATUS>"));
        screen.period()->setPeriod(today.addDays(-200), today);
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(printed(), codes({old_, recent_, done_, statusless_}));

        QVERIFY(testing::chooseId(screen.statusList(), kStatusRunning, By::DropDown));
        screen.period()->setPeriod(QDate(), today.addDays(-50));
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(printed(), codes({old_}));
        screen.period()->setPeriod(today.addDays(-200), today);
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(printed(), codes({old_, recent_}));
        QVERIFY(rec.modals.contains(QStringLiteral("frmVisualizacao")));

        // The end before the start: said, the cursor on the end date, no page.
        rec.clear();
        screen.period()->setPeriod(today, today.addDays(-200));
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("A Data de Término não pode ser anterior à Data de Início!")});
        QVERIFY(rec.modals.isEmpty());
        QTRY_VERIFY(screen.period()->end()->edit()->hasFocus());
        QCOMPARE(printed(), codes({old_, recent_}));

        platform::report::Report r = projects::projectReportLayout();
        r.records = screen.printedRows();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("relacao.pdf"));
        QVERIFY(platform::report::writePdf(r, pdf));
        const QString pages = testing::pdfPages(pdf).join(u'\n');
        for (const char* t : {"Relação de Projetos", "KDV0005", "ANTIGO", "RECENTE", "texto da seção 7",
                              "SUPLEMENTOS:", "ATUALIZADO EM:"})
            QVERIFY2(pages.contains(QString::fromUtf8(t)), t);
        QVERIFY(!pages.contains(QStringLiteral("texto da seção 8")));
        QVERIFY(pages.indexOf(QStringLiteral("ANTIGO")) < pages.indexOf(QStringLiteral("RECENTE")));
        // The project's day and its last change, day first with the month (not the minute).
        QVERIFY2(pages.contains(today.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(pages));
        QVERIFY(!pages.contains(QStringLiteral("/mm/")));
        screen.close();
    }
};

VELTRA_TEST_MAIN(TestProjectList)
#include "tst_projectlist.moc"
