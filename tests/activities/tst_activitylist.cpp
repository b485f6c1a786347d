// The activity list and the due-today view: the filters ("TODOS", one
// topic, one situation, a person as manager or either further
// responsible), activities marked deleted and other companies' left out,
// the cells (the zero date, a topic of another company empty, a deleted
// person's name kept), a double click opening the record and the list read
// again with its filters kept, "Imprimir" with a selection; the due-today
// view (today only, whatever the end date; closing itself with nothing due;
// opened after the agenda's day list at login); the responsible catalogue's
// delete marking the person and taking it off its list.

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
#include "framework/KeyedComboBox.h"
#include "framework/ListText.h"
#include "framework/ParameterStore.h"
#include "framework/TextListModel.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

using activities::ActivityListScreen;
using activities::ActivityRecordScreen;
using namespace activitytest;
using platform::dialogs::Recorder;

namespace {

const QString kListKey = QStringLiteral("TfrmListaAtividades");
enum Col { Id, Topic, Status, Start, Subject, Execution, Planned, End, Observation, Manager, Resp1, Resp2 };

QStringList listed(const framework::TextListModel* m) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->keyAt(r);
    out.sort();
    return out;
}

void choose(framework::KeyedComboBox* list, int id) {
    int index = 0;  // "TODOS" for none
    for (int i = 0; i < list->count(); ++i)
        if (id && list->idAt(i) == QString::number(id)) index = i;
    list->setCurrentIndex(index);
    emit list->activated(index);
}

}  // namespace

class TestActivityList : public QObject {
    Q_OBJECT

    testing::TestSession s;
    QDate today;

    ActivityListScreen* openList() { return testing::openScreen<ActivityListScreen>(s, kListKey); }

    void doubleClick(ActivityListScreen* list, int code) {
        const QPoint at =
            list->list()
                ->visualRect(list->model()->index(list->model()->rowOf(QString::number(code)), 1))
                .center();
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->list()->viewport(), Qt::LeftButton, {}, at);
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
    }
    void cleanupTestCase() { s.close(); }

    // Each filter alone, and "TODOS" in all three: the company's live activities.
    void filters_data() {
        QTest::addColumn<int>("topic");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("person");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("TODOS") << 0 << 0 << 0 << QStringList{"9501", "9502", "9503", "9506"};
        QTest::newRow("topic") << kTopicDev << 0 << 0 << QStringList{"9501", "9503"};
        QTest::newRow("situation") << 0 << kDone << 0 << QStringList{"9502"};
        QTest::newRow("manager") << 0 << 0 << kAna << QStringList{"9501"};
        QTest::newRow("further responsible") << 0 << 0 << kCarla << QStringList{"9502", "9503"};
        QTest::newRow("topic and person") << kTopicDev << 0 << kBruno << QStringList{"9503"};
    }
    void filters() {
        QFETCH(int, topic);
        QFETCH(int, status);
        QFETCH(int, person);
        QFETCH(QStringList, expected);
        ActivityListScreen* list = openList();
        QVERIFY(list);
        choose(list->topicFilter(), topic);
        choose(list->statusFilter(), status);
        choose(list->responsibleFilter(), person);
        QCOMPARE(listed(list->model()), expected);
        QCOMPARE(list->topicFilter()->itemText(0), QStringLiteral("TODOS"));
        // A deleted person is not offered; one marked inactive neither.
        for (int i = 0; i < list->responsibleFilter()->count(); ++i)
            QVERIFY(list->responsibleFilter()->idAt(i) != QString::number(kGone) &&
                    list->responsibleFilter()->idAt(i) != QString::number(kIdle));
        for (auto* f : {list->topicFilter(), list->statusFilter(), list->responsibleFilter()}) choose(f, 0);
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
        QCOMPARE(m->text(m->rowOf(QStringLiteral("9503")), Start), QStringLiteral("30/12/1899"));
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
        addActivity({.id = 9507, .observation = lines.join(QLatin1Char('\n')), .result = lines.join(u' ')});
        ActivityListScreen* list = openList();
        QVERIFY(list);
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
        const framework::TextListModel* m = list->model();
        const int row = m->rowOf(QStringLiteral("9507"));
        testing::exec(QStringLiteral("DELETE FROM ATIVIDADE WHERE ID = 9507"));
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
        choose(list->topicFilter(), kTopicDev);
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
        choose(list->topicFilter(), 0);
    }

    // "Imprimir" with an activity selected: its report at once, then the
    // report screen with its topic and situation chosen.
    void printSelected() {
        ActivityListScreen* list = openList();
        QVERIFY(list);
        list->list()->selectRow(list->model()->rowOf(QStringLiteral("9502")));
        Recorder rec;
        QStringList chosen;
        rec.onModal = [&](QDialog* d) {
            if (auto* r = qobject_cast<activities::PgaReportScreen*>(d))
                chosen << r->topicList()->heldId() << r->statusList()->heldId()
                       << r->topicList()->currentText();
        };
        QTest::mouseClick(list->printButton(), Qt::LeftButton);
        QCOMPARE(rec.modals,
                 (QStringList{QStringLiteral("frmVisualizacao"), QStringLiteral("frmRelatorioPGA")}));
        QCOMPARE(chosen, (QStringList{QString::number(kTopicCourse), QString::number(kDone),
                                      QStringLiteral("CAPACITAÇÃO")}));

        // Without a selection: the screen alone, with the list's filters chosen.
        choose(list->responsibleFilter(), kCarla);
        QVERIFY(list->list()->selectionModel()->selectedRows().isEmpty());
        rec.modals.clear();
        chosen.clear();
        rec.onModal = [&](QDialog* d) {
            if (auto* r = qobject_cast<activities::PgaReportScreen*>(d))
                chosen << r->topicList()->heldId() << r->responsibleList()->heldId();
        };
        QTest::mouseClick(list->printButton(), Qt::LeftButton);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmRelatorioPGA")});
        QCOMPARE(chosen, (QStringList{QString(), QString::number(kCarla)}));
        choose(list->responsibleFilter(), 0);
    }

    // Due today: planned for today, whatever the end date; not yesterday's,
    // tomorrow's, a deleted one or another company's. With nothing due the
    // view closes itself.
    void dueToday() {
        Recorder rec;
        QStringList due;
        bool stayed = false;
        rec.onModal = [&](QDialog* d) {
            auto* l = qobject_cast<framework::ListDialog*>(d);
            auto* v = l ? qobject_cast<activities::DueTodayScreen*>(l->screen()) : nullptr;
            if (!v) return;
            due = listed(v->model());
            QVERIFY(!v->emailButton()->isEnabled());
            QApplication::processEvents();
            stayed = d->isVisible();
        };
        const auto open = [&] {
            std::unique_ptr<framework::ListDialog> d(
                activities::DueTodayScreen::dialog(s.session(), &s.mainWindow()));
            platform::dialogs::execModal(d.get());
        };
        open();
        QCOMPARE(due, QStringList{QStringLiteral("9501")});
        QVERIFY(stayed);
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET DATA_PREVISAO = ? WHERE ID = 9501"),
                      {today.addDays(3)});
        open();
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET DATA_PREVISAO = ? WHERE ID = 9501"), {today});
        QVERIFY(due.isEmpty());
        QVERIFY(!stayed);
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
