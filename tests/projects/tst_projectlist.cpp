// The project list and the project relation report, opened from the main
// window: filters, order, the hand-over of a row to the record screen, the
// short letter, and the report's rows and pages.

#include <QCheckBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include "ProjectFixture.h"
#include "framework/DateFields.h"
#include "framework/PeriodFields.h"
#include "framework/TextListModel.h"
#include "projects/ProjectListScreen.h"
#include "projects/ProjectReportScreen.h"

using projects::ProjectListScreen;
using projects::ProjectReportScreen;

class TestProjectList : public ProjectFixture {
    Q_OBJECT

    int recent_ = 0, old_ = 0, done_ = 0, elsewhere_ = 0;

    ProjectListScreen* openList() { return testing::openScreen<ProjectListScreen>(s, kListKey); }
    QStringList listed(ProjectListScreen* list) {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r) out << list->model()->keyAt(r);
        return out;
    }
    void doubleClick(ProjectListScreen* list, const QString& code) {
        const QPoint at =
            list->list()->visualRect(list->model()->index(list->model()->rowOf(code), 1)).center();
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->list()->viewport(), Qt::LeftButton, {}, at);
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
    }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    void cleanup() { QVERIFY(afterEach()); }

    // Opened: the first status alphabetically, projects from 90 days back,
    // the company's only; unchecking the date lists all of the status,
    // oldest first; a status chosen refreshes; the blank status selects the first.
    void filters() {
        ProjectListScreen* list = openList();
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("frmListaProjetos"));
        QCOMPARE(list->statusList()->currentText(), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(list->fromDate()->date(), QDate::currentDate().addDays(-90));
        QVERIFY(list->fromDateBox()->isChecked());
        QCOMPARE(list->fromDateBox()->text(), QStringLiteral("Mostrar projetos a partir de "));
        QCOMPARE(listed(list), QStringList{QString::number(recent_)});
        QCOMPARE(list->model()->text(0, 1), QStringLiteral("RECENTE"));
        QCOMPARE(list->model()->text(0, 2), QStringLiteral("LOCAL DE RECENTE"));
        QCOMPARE(list->model()->text(0, 3),
                 QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(list->list()->columnWidth(0), 0);
        QVERIFY(list->isStriped());

        QTest::mouseClick(list->fromDateBox(), Qt::LeftButton);
        QCOMPARE(listed(list), (QStringList{QString::number(old_), QString::number(recent_)}));
        // The date alone does not refresh.
        QTest::mouseClick(list->fromDateBox(), Qt::LeftButton);
        list->fromDate()->setDate(QDate::currentDate().addDays(-200));
        QCOMPARE(listed(list), QStringList{QString::number(recent_)});
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
        QCOMPARE(listed(list), (QStringList{QString::number(old_), QString::number(recent_)}));

        QVERIFY(choose(list->statusList(), kStatusDone));
        QCOMPARE(listed(list), QStringList{QString::number(done_)});
        QVERIFY(choose(list->statusList(), -1));
        QCOMPARE(list->statusList()->currentText(), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(listed(list), (QStringList{QString::number(old_), QString::number(recent_)}));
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

        typeInto(record->placeField(), QStringLiteral("outro lugar"));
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

    // The relation report: the status's projects within the period, oldest
    // first; with the end date alone, every project up to it; its pages.
    void relationReport() {
        REQUIRE_POPPLER();
        ProjectReportScreen screen(s.session(), &s.mainWindow());
        screen.show();
        QCOMPARE(screen.statusList()->currentText(), QStringLiteral("EM ANDAMENTO"));
        const QDate today = QDate::currentDate();
        const auto codes = [&] {
            QStringList out;
            for (const QVariantMap& r : screen.printedRows()) out << r.value(QStringLiteral("ID")).toString();
            return out;
        };
        Recorder rec;
        screen.period()->setPeriod(QDate(), today.addDays(-50));
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(codes(), QStringList{QString::number(old_)});
        screen.period()->setPeriod(today.addDays(-200), today);
        QTest::mouseClick(screen.printButton(), Qt::LeftButton);
        QCOMPARE(codes(), (QStringList{QString::number(old_), QString::number(recent_)}));
        QVERIFY(rec.modals.contains(QStringLiteral("frmVisualizacao")));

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
