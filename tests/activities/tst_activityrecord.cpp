// The activity record: topic, situation and manager required in that order;
// blank dates stored as the zero date and shown blank again; a new
// activity's blank start date taking today's; further responsible persons
// left blank stored as NULL; the lists offering only the session company's
// active rows (a deleted person not at all), a retired value kept on the
// activity that holds it; "Cancelar" showing the stored activity again; the
// question before unsaved edits are dropped; another workstation's change
// noticed at the save; the deletion mark set by "Excluir" and cleared by a
// later save; a save the database refuses.

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

#include "ActivityFixture.h"
#include "core/AppInfo.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/ParameterStore.h"
#include "framework/RecordCycle.h"
#include "framework/RichTextPane.h"
#include "platform/richtext/RichEdit.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

using activities::ActivityRecordScreen;
using namespace activitytest;
using platform::dialogs::Recorder;

namespace {

QString column(const QString& col, int id) {
    return testing::scalar(QStringLiteral("SELECT %1 FROM ATIVIDADE WHERE ID = ?").arg(col), {id});
}

int activityCount() {
    return testing::scalar(QStringLiteral("SELECT COUNT(*) FROM ATIVIDADE")).toInt();
}

// Chooses a row in a list as a user does: a click opens the list, a click on the entry.
bool choose(framework::KeyedComboBox* list, int id) {
    return testing::chooseId(list, id, testing::By::Mouse);
}

}  // namespace

class TestActivityRecord : public QObject {
    Q_OBJECT

    testing::TestSession s;
    std::unique_ptr<Recorder> rec;

    bool inScreen(const QString& id, const std::function<void(ActivityRecordScreen*)>& work) {
        return inRecordScreen(
            *rec, [&] { ActivityRecordScreen::run(s.session(), id, &s.mainWindow()); }, work);
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("activityrecord")));
        addCatalogues();
        const QString docs = s.installation().folder().file(QStringLiteral("DOCUMENTOS"));
        QVERIFY(QDir().mkpath(docs));
        framework::StoreParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
    }
    void cleanupTestCase() { s.close(); }
    void init() { rec = std::make_unique<Recorder>(); }
    void cleanup() { rec.reset(); }

    // Saving is refused while topic, situation or manager is missing, each
    // with its message, in that order, the cursor in that list; nothing is written.
    void requiredInOrder() {
        const int before = activityCount();
        QVERIFY(inScreen(QString(), [&](ActivityRecordScreen* e) {
            const QList<std::pair<framework::KeyedComboBox*, int>> steps = {
                {e->topicList(), kTopicDev}, {e->statusList(), kOngoing}, {e->managerList(), kAna}};
            const QStringList messages = {QStringLiteral("Você deve selecionar uma Atividade Principal!"),
                                          QStringLiteral("Você deve selecionar uma Situação!"),
                                          QStringLiteral("Você deve selecionar um Gestor!")};
            for (qsizetype i = 0; i < steps.size(); ++i) {
                rec->clear();
                testing::press(e, "Salvar");
                QCOMPARE(rec->messageTexts(), QStringList{messages[i]});
                QCOMPARE(QApplication::focusWidget(), steps[i].first);
                QVERIFY(choose(steps[i].first, steps[i].second));
            }
        }));
        QCOMPARE(activityCount(), before);
    }

    // A new activity: today's date offered on entering the blank start date;
    // blank dates stored as the zero date, blank further responsible persons
    // as NULL; the screen stays on the saved activity, and "Cancelar" shows
    // it again as stored, the zero dates blank.
    void newActivitySaved() {
        QString id;
        QVERIFY(inScreen(QString(), [&](ActivityRecordScreen* e) {
            QVERIFY(!e->emailButton()->isEnabled());
            QVERIFY(!e->attachButton()->isEnabled());
            QVERIFY(!testing::barButton(e, "Excluir")->isEnabled());
            QCOMPARE(QApplication::focusWidget(), e->topicList());
            // The lists: the company's active rows, as the list and the
            // report join them; no deleted or inactive person.
            QVERIFY(testing::entryIds(e->topicList()).contains(QString::number(kTopicDev)));
            QVERIFY(!testing::entryIds(e->topicList()).contains(QString::number(kTopicOther)));
            QVERIFY(!testing::entryIds(e->topicList()).contains(QString::number(kTopicOff)));
            QCOMPARE(testing::entryIds(e->managerList()),
                     (QStringList{QString(), QString::number(kAna), QString::number(kBruno),
                                  QString::number(kCarla)}));
            QVERIFY(choose(e->topicList(), kTopicCourse));
            QVERIFY(choose(e->statusList(), kOngoing));
            QVERIFY(choose(e->managerList(), kBruno));
            e->subjectField()->setFocus();
            testing::typeText(e->subjectField(), QStringLiteral("Curso de exportação"));
            e->executionField()->setFocus();
            testing::typeText(e->executionField(), QStringLiteral("Trimestral"));
            e->observationPane()->editor()->setFocus();
            testing::typeText(e->observationPane()->editor(), QStringLiteral("Três turmas"));
            e->startField()->edit()->setFocus();
            QCOMPARE(e->startField()->date(), core::now().date());
            e->startField()->clear();
            e->plannedField()->edit()->setFocus();
            testing::typeText(e->plannedField()->edit(), QStringLiteral("20032027"));
            e->subjectField()->setFocus();
            rec->clear();
            testing::press(e, "Salvar");
            QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!")});
            id = e->activityId();
            QVERIFY(!id.isEmpty());
            QVERIFY(e->emailButton()->isEnabled());
            QVERIFY(testing::barButton(e, "Excluir")->isEnabled());

            // Edits not saved are dropped by "Cancelar".
            e->subjectField()->setText(QStringLiteral("NÃO SALVO"));
            testing::press(e, "Cancelar");
            QCOMPARE(e->activityId(), id);
            QCOMPARE(e->subjectField()->text(), QStringLiteral("Curso de exportação"));
            QCOMPARE(e->topicList()->heldId(), QString::number(kTopicCourse));
            QCOMPARE(e->managerList()->heldId(), QString::number(kBruno));
            QVERIFY(e->startField()->isBlank());
            QVERIFY(e->endField()->isBlank());
            QCOMPARE(e->plannedField()->date(), QDate(2027, 3, 20));
            QCOMPARE(e->observationPane()->editor()->toPlainText(), QStringLiteral("Três turmas"));
            QVERIFY(e->emailButton()->isEnabled());
        }));
        const int code = id.toInt();
        QCOMPARE(column(QStringLiteral("ID_EMPRESA"), code), QStringLiteral("1"));
        QCOMPARE(column(QStringLiteral("ID_TOPICO"), code), QString::number(kTopicCourse));
        QCOMPARE(column(QStringLiteral("ID_RESPONSAVEL1"), code), QString::number(kBruno));
        for (const char* c : {"ID_RESPONSAVEL2", "ID_RESPONSAVEL3"})
            QVERIFY(
                testing::scalar(QStringLiteral("SELECT COUNT(*) FROM ATIVIDADE WHERE ID = ? AND %1 IS NULL")
                                    .arg(QLatin1String(c)),
                                {code}) == QStringLiteral("1"));
        QCOMPARE(column(QStringLiteral("DATA_INICIO"), code), QStringLiteral("30/12/1899"));
        QCOMPARE(column(QStringLiteral("DATA_CONCLUSAO"), code), QStringLiteral("30/12/1899"));
        QCOMPARE(column(QStringLiteral("DATA_PREVISAO"), code), QStringLiteral("20/03/2027"));
        QCOMPARE(column(QStringLiteral("DELETADO"), code), QStringLiteral("N"));
        QCOMPARE(column(QStringLiteral("USUARIO"), code), testing::TestSession::login());
        QVERIFY(column(QStringLiteral("OBSERVACAO"), code).startsWith(QStringLiteral("{\\rtf")));
    }

    // "Excluir" asks, marks the activity and closes; the activity is then
    // gone for the screen too. A save over a deletion marked by another
    // workstation meanwhile asks first and, written over, clears the mark.
    void deletionMarks() {
        const int id = addActivity({.id = 9401, .subject = QStringLiteral("PARA EXCLUIR")});
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            QVERIFY(e->attachButton()->isEnabled());
            // "Deletar Doc." waits for a document chosen.
            QVERIFY(!e->deleteDocumentButton()->isEnabled());
            rec->answer(platform::dialogs::Yes);
            testing::press(e, "Excluir");
            QCOMPARE(rec->messageTexts().value(0), QStringLiteral("Deseja excluir este registro ?"));
            QVERIFY(!e->window()->isVisible());
        }));
        QCOMPARE(column(QStringLiteral("DELETADO"), id), QStringLiteral("S"));
        rec->clear();
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            QVERIFY(e->activityId().isEmpty());
            QCOMPARE(rec->messageTexts(), QStringList{e->notFoundMessage()});
        }));
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET DELETADO = 'N' WHERE ID = ?"), {id});
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            testing::exec(QStringLiteral("UPDATE ATIVIDADE SET DELETADO = 'S' WHERE ID = ?"), {id});
            rec->clear();
            rec->answer(platform::dialogs::No);
            testing::press(e, "Salvar");
            QCOMPARE(rec->messageTexts().value(0), framework::RecordCycleScreen::changedElsewhereQuestion());
        }));
        QCOMPARE(column(QStringLiteral("DELETADO"), id), QStringLiteral("N"));
    }

    // An activity whose topic, situation and manager are no longer offered
    // keeps showing them (the lists offer them while the activity holds
    // them), and saving it keeps them; a new activity is not offered them.
    void retiredChoicesKept() {
        const int id = addActivity(
            {.id = 9402, .topic = kTopicOff, .status = kStatusOff, .manager = kGone, .responsible1 = kCarla});
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            QCOMPARE(e->topicList()->heldId(), QString::number(kTopicOff));
            QCOMPARE(e->topicList()->currentText(), QStringLiteral("ANTIGA"));
            QCOMPARE(e->statusList()->currentText(), QStringLiteral("SUSPENSA"));
            QCOMPARE(e->managerList()->currentText(), QStringLiteral("DÉBORA SAIU"));
            QCOMPARE(e->responsible1List()->heldId(), QString::number(kCarla));
            rec->clear();
            testing::press(e, "Salvar");
            QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!")});
        }));
        QCOMPARE(column(QStringLiteral("ID_TOPICO"), id), QString::number(kTopicOff));
        QCOMPARE(column(QStringLiteral("ID_RESPONSAVEL1"), id), QString::number(kGone));
        QVERIFY(inScreen(QString(), [&](ActivityRecordScreen* e) {
            QVERIFY(!testing::entryIds(e->topicList()).contains(QString::number(kTopicOff)));
            QVERIFY(!testing::entryIds(e->managerList()).contains(QString::number(kGone)));
        }));
    }

    // Unsaved edits are never thrown away without a question: "Cancelar"
    // and closing the window ask; "Não" keeps the edits and the window.
    void unsavedEditsAsked() {
        const int id = addActivity({.id = 9404, .subject = QStringLiteral("ANTES")});
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            e->subjectField()->setFocus();
            e->subjectField()->end(false);
            testing::typeText(e->subjectField(), QStringLiteral(" E DEPOIS"));
            rec->clear();
            rec->answer(platform::dialogs::No);
            testing::press(e, "Cancelar");
            QCOMPARE(rec->messageTexts(), QStringList{framework::RecordCycleScreen::discardQuestion()});
            QCOMPARE(e->subjectField()->text(), QStringLiteral("ANTES E DEPOIS"));
            rec->clear();
            rec->answer(platform::dialogs::No);
            e->window()->close();
            QCOMPARE(rec->messageTexts(), QStringList{framework::RecordCycleScreen::discardQuestion()});
            QVERIFY(e->window()->isVisible());
            QCOMPARE(e->subjectField()->text(), QStringLiteral("ANTES E DEPOIS"));
            rec->clear();
            rec->answer(platform::dialogs::Yes);
            e->window()->close();
            QVERIFY(!e->window()->isVisible());
        }));
        QCOMPARE(column(QStringLiteral("ASSUNTO"), id), QStringLiteral("ANTES"));
    }

    // Another workstation saved the activity since it was opened here: the
    // save asks; "Sim" shows the other's activity, nothing written over it.
    void changedElsewhereAsked() {
        const int id = addActivity({.id = 9405, .subject = QStringLiteral("MINHA")});
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            testing::exec(QStringLiteral("UPDATE ATIVIDADE SET ASSUNTO = 'DELA' WHERE ID = ?"), {id});
            e->executionField()->setFocus();
            testing::typeText(e->executionField(), QStringLiteral("MENSAL"));
            rec->clear();
            rec->answer(platform::dialogs::Yes);
            testing::press(e, "Salvar");
            QCOMPARE(rec->messageTexts().value(0), framework::RecordCycleScreen::changedElsewhereQuestion());
            QCOMPARE(e->subjectField()->text(), QStringLiteral("DELA"));
            QVERIFY(!e->hasUnsavedEdits());
        }));
        QCOMPARE(column(QStringLiteral("ASSUNTO"), id), QStringLiteral("DELA"));
        QVERIFY(column(QStringLiteral("PRAZO"), id) != QStringLiteral("MENSAL"));
    }

    // A save the database refuses: its message and the error report, the
    // first tab forward with the cursor in the subject; the row unchanged.
    void refusedSave() {
        const int id = addActivity({.id = 9403, .subject = QStringLiteral("ORIGINAL")});
        testing::exec(QStringLiteral("CREATE EXCEPTION E_ATIVIDADE_RECUSADA 'Atividade recusada'"));
        testing::exec(
            QStringLiteral("CREATE TRIGGER TG_ATIVIDADE_RECUSADA FOR ATIVIDADE BEFORE UPDATE AS BEGIN "
                           "IF (NEW.ASSUNTO = 'RECUSADO') THEN EXCEPTION E_ATIVIDADE_RECUSADA; END"));
        QVERIFY(inScreen(QString::number(id), [&](ActivityRecordScreen* e) {
            e->subjectField()->setText(QStringLiteral("RECUSADO"));
            e->tabs()->setCurrentIndex(1);
            rec->clear();
            testing::press(e, "Salvar");
            QCOMPARE(rec->messageTexts().value(0), QStringLiteral("Registro não pode ser processado."));
            QCOMPARE(rec->modals, QStringList{QStringLiteral("frmLogErro")});
            QCOMPARE(e->tabs()->currentIndex(), 0);
            QTRY_COMPARE(QApplication::focusWidget(), e->subjectField());
            QCOMPARE(e->subjectField()->text(), QStringLiteral("RECUSADO"));
        }));
        testing::exec(QStringLiteral("DROP TRIGGER TG_ATIVIDADE_RECUSADA"));
        testing::exec(QStringLiteral("DROP EXCEPTION E_ATIVIDADE_RECUSADA"));
        QCOMPARE(column(QStringLiteral("ASSUNTO"), id), QStringLiteral("ORIGINAL"));
    }
};

VELTRA_TEST_MAIN(TestActivityRecord)
#include "tst_activityrecord.moc"
