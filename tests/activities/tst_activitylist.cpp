// The activity list and the due-today view: the filters ("TODOS", one
// topic, one situation, a person as manager or either further
// responsible), activities marked deleted and other companies' left out,
// the cells (a blank date stored as the zero date shown blank, a topic of
// another company empty, a deleted person's name kept), a double click
// opening the record and the list read again with its filters kept,
// "Imprimir" with a selection (the activity shown on the report screen as a
// filter the user clears, gone at the next opening); the due-today view
// (activities not concluded planned for today or before, the overdue first
// and marked, opened by a double click, the e-mail offered; closing itself
// with nothing due; opened after the agenda's day list at login); the
// responsible catalogue's delete marking the person and taking it off its
// list.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "ActivityFixture.h"
#include "activities/ActivityListScreen.h"
#include "activities/DueTodayScreen.h"
#include "activities/PgaReportScreen.h"
#include "core/AppInfo.h"
#include "framework/CatalogueListModel.h"
#include "framework/CatalogueScreen.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/ListText.h"
#include "framework/ParameterStore.h"
#include "framework/TextListModel.h"
#include "platform/report/ReportOutput.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

using activities::ActivityListScreen;
using activities::ActivityRecordScreen;
using namespace activitytest;
using platform::dialogs::Recorder;

namespace {

const QString kListKey = QStringLiteral("TfrmListaAtividades");
enum Col { Id, Topic, Status, Start, Subject, Execution, Planned, End, Observation, Manager, Resp1, Resp2 };

// The keys listed, sorted.
QStringList listed(const framework::TextListModel* m) {
    QStringList out = testing::rowKeys(m);
    out.sort();
    return out;
}

// Chooses a filter's entry with the keyboard; 0 chooses "TODOS".
bool choose(framework::KeyedComboBox* list, int id) {
    return testing::chooseId(list, id ? QString::number(id) : QString());
}

}  // namespace

class TestActivityList : public QObject {
    Q_OBJECT

    testing::TestSession s;
    QDate today;

    ActivityListScreen* openList() { return testing::openScreen<ActivityListScreen>(s, kListKey); }

    void doubleClick(ActivityListScreen* list, int code) {
        testing::doubleClickRow(list->list(), list->model()->rowOf(QString::number(code)));
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("activitylist")));
        addCatalogues();
        const QString docs = s.installation().folder().file(QStringLiteral("DOCUMENTOS"));
        QVERIFY(QDir().mkpath(docs));
        framework::StoreParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
        today = core::now().date();
        addActivity({.id = 9501,
                     .observation = QStringLiteral("Primeira linha\nsegunda linha"),
                     .planned = today,
                     .end = today.addDays(-1)});
        addActivity({.id = 9502,
                     .topic = kTopicCourse,
                     .status = kDone,
                     .subject = QStringLiteral("Curso de gestão"),
                     .manager = kBruno,
                     .responsible1 = kCarla,
                     .planned = today.addDays(1)});
        addActivity({.id = 9503,
                     .manager = kBruno,
                     .responsible2 = kCarla,
                     .start = QDate(1899, 12, 30),
                     .planned = today.addDays(-1)});
        addActivity({.id = 9504, .manager = kCarla, .planned = today, .deleted = QStringLiteral("S")});
        addActivity({.id = 9505, .company = 2, .manager = kCarla, .planned = today});
        addActivity({.id = 9506, .topic = kTopicOther, .manager = kGone});
        // Saved with every date blank, as the record screen stores it.
        addActivity({.id = 9507,
                     .topic = kTopicCourse,
                     .status = kDone,
                     .subject = QStringLiteral("Sem datas"),
                     .manager = kCarla,
                     .start = framework::DateField::zeroDate(),
                     .planned = framework::DateField::zeroDate(),
                     .end = framework::DateField::zeroDate()});
    }
    void cleanupTestCase() { s.close(); }

    // Each filter alone, and "TODOS" in all three: the company's live activities.
    void filters_data() {
        QTest::addColumn<int>("topic");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("person");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("TODOS") << 0 << 0 << 0 << QStringList{"9501", "9502", "9503", "9506", "9507"};
        QTest::newRow("topic") << kTopicDev << 0 << 0 << QStringList{"9501", "9503"};
        QTest::newRow("situation") << 0 << kDone << 0 << QStringList{"9502", "9507"};
        QTest::newRow("manager") << 0 << 0 << kAna << QStringList{"9501"};
        QTest::newRow("further responsible") << 0 << 0 << kCarla << QStringList{"9502", "9503", "9507"};
        QTest::newRow("topic and person") << kTopicDev << 0 << kBruno << QStringList{"9503"};
    }
    void filters() {
        QFETCH(int, topic);
        QFETCH(int, status);
        QFETCH(int, person);
        QFETCH(QStringList, expected);
        ActivityListScreen* list = openList();
        QVERIFY(list);
        QVERIFY(choose(list->topicFilter(), topic));
        QVERIFY(choose(list->statusFilter(), status));
        QVERIFY(choose(list->responsibleFilter(), person));
        QCOMPARE(listed(list->model()), expected);
        QCOMPARE(list->topicFilter()->itemText(0), QStringLiteral("TODOS"));
        // A deleted person is not offered; one marked inactive neither.
        for (int i = 0; i < list->responsibleFilter()->count(); ++i)
            QVERIFY(list->responsibleFilter()->idAt(i) != QString::number(kGone) &&
                    list->responsibleFilter()->idAt(i) != QString::number(kIdle));
        for (auto* f : {list->topicFilter(), list->statusFilter(), list->responsibleFilter()})
            QVERIFY(choose(f, 0));
    }

    // What the cells show.
    void cells() {
        ActivityListScreen* list = openList();
        QVERIFY(list);
        const framework::TextListModel* m = list->model();
        const int first = m->rowOf(QStringLiteral("9501"));
        QCOMPARE(m->text(first, Topic), QStringLiteral("DESENVOLVIMENTO SETORIAL"));
        QCOMPARE(m->text(first, Status), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(m->text(first, Planned), today.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(m->text(first, Start), QString());
        QCOMPARE(m->text(first, Observation), QStringLiteral("Primeira linha segunda linha"));
        QCOMPARE(m->text(first, Manager), QStringLiteral("ANA SOUZA"));
        // A date left blank is stored as the zero date and shown blank, as NULL is.
        const int zero = m->rowOf(QStringLiteral("9507"));
        for (int c : {Start, Planned, End}) QCOMPARE(m->text(zero, c), QString());
        QCOMPARE(m->text(m->rowOf(QStringLiteral("9503")), Start), QString());
        QCOMPARE(m->text(m->rowOf(QStringLiteral("9503")), Planned),
                 today.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(m->text(m->rowOf(QStringLiteral("9503")), Resp2), QStringLiteral("CARLA DIAS"));
        QCOMPARE(m->text(m->rowOf(QStringLiteral("9502")), Resp1), QStringLiteral("CARLA DIAS"));
        const int other = m->rowOf(QStringLiteral("9506"));
        QCOMPARE(m->text(other, Topic), QString());
        QCOMPARE(m->text(other, Manager), QStringLiteral("DÉBORA SAIU"));
        QCOMPARE(list->list()->columnWidth(Id), 0);
        QVERIFY(list->isStriped());
        QCOMPARE(m->headerData(Planned, Qt::Horizontal).toString(), QStringLiteral("DT.PREVISÃO"));
    }

    // A long observation: the list keeps and shows the first characters of
    // its text on one line, with "…", as the cell and its tip.
    void longObservationShowsItsFirstCharacters() {
        QStringList lines;
        for (int i = 1; i <= 800; ++i) lines << QStringLiteral("Observação número %1.").arg(i);
        addActivity({.id = 9520, .observation = lines.join(QLatin1Char('\n')), .result = lines.join(u' ')});
        ActivityListScreen* list = openList();
        QVERIFY(list);
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
        const framework::TextListModel* m = list->model();
        const int row = m->rowOf(QStringLiteral("9520"));
        testing::exec(QStringLiteral("DELETE FROM ATIVIDADE WHERE ID = 9520"));
        QVERIFY(row >= 0);
        const QString shown = lines.join(QLatin1Char(' ')).left(framework::kListTextLength) + QChar(0x2026);
        QCOMPARE(m->text(row, Observation), shown);
        QCOMPARE(m->index(row, Observation).data(Qt::ToolTipRole).toString(), shown);
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    }

    // A double click opens the activity; when its window closes the list is
    // read again, the filter chosen still in force.
    void doubleClickOpensTheRecord() {
        ActivityListScreen* list = openList();
        QVERIFY(list);
        QVERIFY(choose(list->topicFilter(), kTopicDev));
        Recorder rec;
        QVERIFY(inRecordScreen(
            rec, [&] { doubleClick(list, 9503); },
            [&](ActivityRecordScreen* e) {
                QCOMPARE(e->activityId(), QStringLiteral("9503"));
                e->subjectField()->setText(QStringLiteral("TEMA REVISTO"));
                QTest::mouseClick(testing::barButton(e, "Salvar"), Qt::LeftButton);
            }));
        QCOMPARE(list->topicFilter()->heldId(), QString::number(kTopicDev));
        QCOMPARE(listed(list->model()), (QStringList{"9501", "9503"}));
        QCOMPARE(list->model()->text(list->model()->rowOf(QStringLiteral("9503")), Subject),
                 QStringLiteral("TEMA REVISTO"));
        QVERIFY(choose(list->topicFilter(), 0));
    }

    // "Imprimir" with an activity selected: its report at once, then the
    // report screen with its topic and situation chosen and the activity
    // shown as a filter of its own: the prints from that screen take it until
    // the user clears it ("Todas"); the next opening knows nothing of it.
    void printSelected() {
        REQUIRE_POPPLER();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("atividades.pdf"));
        testing::printToPdf(pdf);
        const auto printed = [&](activities::PgaReportScreen* r) {
            QFile::remove(pdf);
            r->setDevice(framework::ReportScreen::Device::Printer);
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            return QFile::exists(pdf) ? testing::pdfText(pdf) : QString();
        };
        ActivityListScreen* list = openList();
        QVERIFY(list);
        list->list()->selectRow(list->model()->rowOf(QStringLiteral("9502")));
        Recorder rec;
        QStringList chosen;
        QString shown, again, cleared;
        bool shownBefore = false, shownAfter = true;
        rec.onModal = [&](QDialog* d) {
            auto* r = qobject_cast<activities::PgaReportScreen*>(d);
            if (!r) return;
            chosen << r->topicList()->heldId() << r->statusList()->heldId() << r->topicList()->currentText();
            shownBefore = r->activityField()->isVisible() && r->clearActivityButton()->isVisible();
            shown = r->activityField()->text();
            again = printed(r);
            QTest::mouseClick(r->clearActivityButton(), Qt::LeftButton);
            shownAfter = r->activityField()->isVisible();
            cleared = printed(r);
        };
        QTest::mouseClick(list->printButton(), Qt::LeftButton);
        QCOMPARE(rec.modals,
                 (QStringList{QStringLiteral("frmVisualizacao"), QStringLiteral("frmRelatorioPGA")}));
        QCOMPARE(chosen, (QStringList{QString::number(kTopicCourse), QString::number(kDone),
                                      QStringLiteral("CAPACITAÇÃO")}));
        QVERIFY(shownBefore);
        QCOMPARE(shown, QStringLiteral("9502 - Curso de gestão"));
        // Printed again from the screen: that activity alone, as it says.
        QVERIFY2(again.contains(QStringLiteral("Curso de gestão")), qPrintable(again));
        QVERIFY(!again.contains(QStringLiteral("Sem datas")));
        // Cleared: every activity of the topic and situation shown.
        QVERIFY(!shownAfter);
        QVERIFY2(cleared.contains(QStringLiteral("Curso de gestão")) &&
                     cleared.contains(QStringLiteral("Sem datas")),
                 qPrintable(cleared));

        // The report opened from the menu afterwards: no activity of its own.
        rec.modals.clear();
        QString heldThen = QStringLiteral("?");
        bool shownThen = true;
        rec.onModal = [&](QDialog* d) {
            if (auto* r = qobject_cast<activities::PgaReportScreen*>(d)) {
                heldThen = r->activityId();
                shownThen = r->activityField()->isVisible();
            }
        };
        s.mainWindow().action(QStringLiteral("mnuRelAtividades"))->trigger();
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmRelatorioPGA")});
        QCOMPARE(heldThen, QString());
        QVERIFY(!shownThen);

        // Without a selection: the screen alone, with the list's filters chosen.
        QVERIFY(choose(list->responsibleFilter(), kCarla));
        QVERIFY(list->list()->selectionModel()->selectedRows().isEmpty());
        rec.modals.clear();
        chosen.clear();
        rec.onModal = [&](QDialog* d) {
            if (auto* r = qobject_cast<activities::PgaReportScreen*>(d))
                chosen << r->topicList()->heldId() << r->responsibleList()->heldId() << r->activityId();
        };
        QTest::mouseClick(list->printButton(), Qt::LeftButton);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmRelatorioPGA")});
        QCOMPARE(chosen, (QStringList{QString(), QString::number(kCarla), QString()}));
        QVERIFY(choose(list->responsibleFilter(), 0));
        platform::report::setPrinterSetup(nullptr);
    }

    // Due: not concluded (no end date) and planned for today or before, the
    // overdue first and marked; not one concluded, planned for tomorrow or
    // without a plan, deleted or another company's. A double click opens the
    // activity and the view is read again when it closes; "Enviar E-mail" is
    // offered. With nothing due the view closes itself.
    void dueToday() {
        const QDate zero = framework::DateField::zeroDate();
        addActivity({.id = 9511, .subject = QStringLiteral("Atrasada"), .planned = today.addDays(-3)});
        addActivity({.id = 9512,
                     .subject = QStringLiteral("Para hoje"),
                     .start = zero,
                     .planned = today,
                     .end = zero});
        addActivity({.id = 9513, .subject = QStringLiteral("Sem plano"), .planned = zero});
        Recorder rec;
        QStringList due, dueAfter, overdue, cells;
        QString legend;
        bool stayed = false, mailOffered = false, opened = false;
        const auto view = [](QDialog* d) {
            auto* l = qobject_cast<framework::ListDialog*>(d);
            return l ? qobject_cast<activities::DueTodayScreen*>(l->screen()) : nullptr;
        };
        rec.onModal = [&](QDialog* d) {
            if (auto* record = qobject_cast<framework::RecordDialog*>(d)) {
                // The activity opened from the view: concluded here, it leaves the view.
                auto* e = qobject_cast<ActivityRecordScreen*>(record->screen());
                QVERIFY(e);
                opened = e->activityId() == QStringLiteral("9511");
                e->endField()->setDate(today);
                QTest::mouseClick(testing::barButton(e, "Salvar"), Qt::LeftButton);
                return;
            }
            activities::DueTodayScreen* v = view(d);
            if (!v) return;
            QApplication::processEvents();
            stayed = d->isVisible();
            due = testing::rowKeys(v->model());
            for (int r = 0; r < v->model()->rowCount(); ++r) {
                if (v->isOverdue(r)) overdue << v->model()->keyAt(r);
                if (v->model()->keyAt(r) == QStringLiteral("9512"))
                    cells << v->model()->text(r, Start) << v->model()->text(r, End);
            }
            legend = v->legend()->text();
            mailOffered = v->emailButton()->isEnabled();
            if (due.isEmpty()) return;
            testing::doubleClickRow(v->list(), 0);
            dueAfter = testing::rowKeys(v->model());
        };
        const auto open = [&] {
            std::unique_ptr<framework::ListDialog> d(
                activities::DueTodayScreen::dialog(s.session(), &s.mainWindow()));
            platform::dialogs::execModal(d.get());
        };
        open();
        QVERIFY(stayed);
        QCOMPARE(due, (QStringList{"9511", "9503", "9512"}));
        QCOMPARE(overdue, (QStringList{"9511", "9503"}));
        QCOMPARE(cells, (QStringList{QString(), QString()}));
        QVERIFY2(legend.contains(QStringLiteral("Vencidas: 2")), qPrintable(legend));
        QVERIFY(mailOffered);
        QVERIFY(opened);
        QCOMPARE(testing::scalar(QStringLiteral("SELECT DATA_CONCLUSAO FROM ATIVIDADE WHERE ID = 9511")),
                 today.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(dueAfter, (QStringList{"9503", "9512"}));

        // Nothing due: the view does not stay.
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET DATA_CONCLUSAO = ? WHERE ID IN (9503, 9512)"),
                      {today});
        open();
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET DATA_CONCLUSAO = NULL WHERE ID = 9503"));
        testing::exec(QStringLiteral("DELETE FROM ATIVIDADE WHERE ID IN (9511, 9512, 9513)"));
        QVERIFY(due.isEmpty());
        QVERIFY(!stayed);
        QVERIFY(!mailOffered);
    }

    // After a login: the agenda's day list, then the activities due today.
    void remindersAfterLogin() {
        Recorder rec;
        s.mainWindow().reminderTimer()->start();
        QTRY_COMPARE_WITH_TIMEOUT(rec.modals.size(), 2, 10000);
        QCOMPARE(rec.modals,
                 (QStringList{QStringLiteral("frmLembreteAgenda"), QStringLiteral("frmAtividadesVencDia")}));
    }

    // Deleting a responsible person marks it; it leaves its catalogue's list
    // and the choice lists, and its activities keep its name.
    void deletedResponsible() {
        framework::CatalogueScreen* c = testing::openCatalogue(s, QStringLiteral("TfrmCadResponsavelPGA"));
        QVERIFY(c);
        QVERIFY(c->listModel()->rowCount() > 0);
        const auto inList = [c](int id) {
            for (int r = 0; r < c->listModel()->rowCount(); ++r)
                if (c->listModel()->index(r, 0).data().toString() == QString::number(id)) return true;
            return false;
        };
        QVERIFY(inList(kBruno));
        QVERIFY(!inList(kGone));
        testing::typeCode(c, QString::number(kBruno));
        c->descriptionField()->setFocus();
        Recorder rec;
        rec.answer(platform::dialogs::Yes);
        QTest::mouseClick(testing::barButton(c, "Excluir"), Qt::LeftButton);
        QCOMPARE(testing::scalar(QStringLiteral("SELECT DELETADO FROM ATIVIDADE_RESPONSAVEL WHERE ID = ?"),
                                 {kBruno}),
                 QStringLiteral("S"));
        QVERIFY(!inList(kBruno));
        testing::closeCatalogue(s, QStringLiteral("TfrmCadResponsavelPGA"));
        ActivityListScreen* list = openList();
        list->showAgain();
        for (int i = 0; i < list->responsibleFilter()->count(); ++i)
            QVERIFY(list->responsibleFilter()->idAt(i) != QString::number(kBruno));
        QCOMPARE(list->model()->text(list->model()->rowOf(QStringLiteral("9502")), Manager),
                 QStringLiteral("BRUNO LIMA"));
    }
};

VELTRA_TEST_MAIN(TestActivityList)
#include "tst_activitylist.moc"
