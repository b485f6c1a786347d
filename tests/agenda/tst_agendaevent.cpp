// The event screen: the required fields checked in their order, times typed
// as hh:mm and refused otherwise, the blank end taking the start, the save
// in two steps (the row, then the formatted agenda), the states (new, saved,
// not found), the statuses offered and remembered, a type the screen does
// not offer, the deletion mark, leaving the remarks saving, the question
// before unsaved edits are lost, another workstation's change noticed at the
// save, and the documents and photos of the event.

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include "AgendaFixture.h"
#include "agenda/AgendaScreen.h"
#include "core/AppInfo.h"
#include "framework/DocumentPlacing.h"
#include "framework/DocumentsTab.h"
#include "framework/KeyedComboBox.h"
#include "framework/ParameterStore.h"
#include "framework/RecordCycle.h"
#include "framework/RichTextPane.h"
#include "framework/TextListModel.h"
#include "platform/richtext/RichEdit.h"
#include "shell/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

using agenda::AgendaEventScreen;
using namespace agendatest;
using platform::dialogs::Recorder;

namespace {

const QString kKey = QStringLiteral("TfrmAgenda");

QString column(const QString& col, int id) {
    return testing::scalar(QStringLiteral("SELECT %1 FROM AGENDA WHERE ID = ?").arg(col), {id});
}

// Fills every required field of the screen as a user types them.
void fill(AgendaEventScreen* e, const QString& title) {
    testing::typeDate(e->dateField()->edit(), QStringLiteral("15032024"));
    QVERIFY(testing::chooseId(e->statusList(), kScheduled));
    QVERIFY(testing::chooseIndex(e->typeList(), 1));  // EVENTO
    testing::typeInto(e->titleField(), title);
    testing::typeAtEnd(e->agendaPane()->editor(), QStringLiteral("Abertura"));
    testing::typeDate(e->startField()->edit(), QStringLiteral("1400"));
    testing::typeDate(e->endField()->edit(), QStringLiteral("1630"));
    testing::typeInto(e->placeField(), QStringLiteral("sede"));
    testing::typeInto(e->participantsField(), QStringLiteral("Diretoria"));
}

}  // namespace

class TestAgendaEvent : public QObject {
    Q_OBJECT

    testing::TestSession s;
    std::unique_ptr<Recorder> rec;
    int nextId = 9500;
    QString docs;  // GER_CAMINHO_ARQUIVO

    // The event screen opened on an id (blank: new) as the browser opens it, `work` done in it.
    bool inScreen(const QString& id, const std::function<void(AgendaEventScreen*)>& work) {
        return inEventScreen(
            *rec, [&] { AgendaEventScreen::run(s.session(), id, &s.mainWindow()); }, work);
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("agendaevent")));
        addStatuses();
        docs = s.installation().folder().file(QStringLiteral("DOCUMENTOS"));
        QVERIFY(QDir().mkpath(docs));
        framework::StoreParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
    }
    void cleanupTestCase() { s.close(); }
    void init() { rec = std::make_unique<Recorder>(); }
    void cleanup() { rec.reset(); }

    // A new event: every field typed, F2: the row with its values, the
    // agenda stored formatted in the second step, the screen on the saved
    // event with its buttons.
    void newEventSaved() {
        QString id;
        QVERIFY(inScreen(QString(), [&](AgendaEventScreen* e) {
            QVERIFY(e->button(framework::RecordScreen::Button::Salvar)->isEnabled());
            QVERIFY(!e->button(framework::RecordScreen::Button::Cancelar)->isEnabled());
            QVERIFY(!e->button(framework::RecordScreen::Button::Excluir)->isEnabled());
            QVERIFY(!e->emailButton()->isEnabled());
            QVERIFY(!e->attachButton()->isEnabled());
            QCOMPARE(e->typeList()->currentText(), QStringLiteral("REUNIÃO"));
            fill(e, QStringLiteral("feira anual"));
            QTest::keyClick(e->placeField(), Qt::Key_F2);
            id = e->eventId();
            QVERIFY(!id.isEmpty());
            QVERIFY(e->button(framework::RecordScreen::Button::Excluir)->isEnabled());
            QVERIFY(!e->button(framework::RecordScreen::Button::Cancelar)->isEnabled());
            QVERIFY(e->emailButton()->isEnabled());
            QVERIFY(e->attachButton()->isEnabled());
            QCOMPARE(QApplication::focusWidget(), e->titleField());
            // Saved again: the same row.
            e->titleField()->setText(QStringLiteral("FEIRA ANUAL 2024"));
            QTest::keyClick(e->titleField(), Qt::Key_F2);
            QCOMPARE(e->eventId(), id);
        }));
        QCOMPARE(rec->messageTexts().join(u'|'),
                 QStringList((QStringList{QStringLiteral("Registro salvo com sucesso!"),
                                          QStringLiteral("Registro salvo com sucesso!")}))
                     .join(u'|'));
        const int n = id.toInt();
        QCOMPARE(column(QStringLiteral("REUNIAO"), n), QStringLiteral("FEIRA ANUAL 2024"));
        QCOMPARE(column(QStringLiteral("DELETADO"), n), QStringLiteral("N"));
        QCOMPARE(column(QStringLiteral("DATA"), n), QStringLiteral("15/03/2024"));
        QCOMPARE(column(QStringLiteral("HORA_INICIO"), n).left(5), QStringLiteral("14:00"));
        QCOMPARE(column(QStringLiteral("HORA_FIM"), n).left(5), QStringLiteral("16:30"));
        QCOMPARE(column(QStringLiteral("LOCAL"), n), QStringLiteral("SEDE"));
        QCOMPARE(column(QStringLiteral("EVENTO_REUNIAO"), n), QStringLiteral("EVENTO"));
        QCOMPARE(column(QStringLiteral("ID_STATUS"), n), QString::number(kScheduled));
        QCOMPARE(column(QStringLiteral("USUARIO"), n), testing::TestSession::login());
        QVERIFY(column(QStringLiteral("OBSERVACAO"), n).isEmpty());
        const QString pauta = column(QStringLiteral("PAUTA"), n);
        QVERIFY(pauta.startsWith(QStringLiteral("{\\rtf")));
        QCOMPARE(platform::richtext::storedToPlainText(pauta).trimmed(), QStringLiteral("Abertura"));
        // The id came from the status generator.
        QVERIFY(testing::scalar(QStringLiteral("SELECT GEN_ID(GEN_AGENDA_STATUS_ID, 0) FROM RDB$DATABASE"))
                    .toInt() >= n);
    }

    // Each required field left empty stops the save with its message and
    // the focus on it, in the designed order; nothing is written.
    void requiredInOrder_data() {
        QTest::addColumn<QString>("blank");
        QTest::addColumn<QString>("message");
        QTest::newRow("data") << "data"
                              << "Você precisa informar uma DATA!";
        QTest::newRow("status") << "status"
                                << "Você precisa escolher um STATUS!";
        QTest::newRow("reunião") << "titulo"
                                 << "Você precisa informa um texto para REUNIÃO!";
        QTest::newRow("pauta") << "pauta"
                               << "Você precisa informar um texto para PAUTA!";
        QTest::newRow("hora início") << "inicio"
                                     << "Você precisa informar uma HORA INÍCIO!";
        QTest::newRow("hora fim") << "fim"
                                  << "Você precisa informar uma HORA FIM!";
        QTest::newRow("local") << "local"
                               << "Você precisa informar um LOCAL!";
        QTest::newRow("participantes") << "participantes"
                                       << "Você precisa informar um PARTICIPANTE!";
    }
    void requiredInOrder() {
        QFETCH(QString, blank);
        QFETCH(QString, message);
        const QString before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA"));
        QVERIFY(inScreen(QString(), [&](AgendaEventScreen* e) {
            fill(e, QStringLiteral("INCOMPLETA"));
            QWidget* field = nullptr;
            if (blank == QLatin1String("data")) {
                e->dateField()->clear();
                field = e->dateField()->edit();
            } else if (blank == QLatin1String("status")) {
                e->statusList()->clearHeld();
                field = e->statusList();
            } else if (blank == QLatin1String("titulo")) {
                e->titleField()->clear();
                field = e->titleField();
            } else if (blank == QLatin1String("pauta")) {
                e->agendaPane()->editor()->clear();
                field = e->agendaPane()->editor();
            } else if (blank == QLatin1String("inicio")) {
                e->startField()->clear();
                field = e->startField()->edit();
            } else if (blank == QLatin1String("fim")) {
                e->endField()->clear();
                field = e->endField()->edit();
            } else if (blank == QLatin1String("local")) {
                e->placeField()->clear();
                field = e->placeField();
            } else {
                e->participantsField()->clear();
                field = e->participantsField();
            }
            rec->clear();
            e->save();
            QCOMPARE(rec->messageTexts().join(u'|'), QStringList(QStringList{message}).join(u'|'));
            QCOMPARE(QApplication::focusWidget(), field);
            QVERIFY(e->eventId().isEmpty());
        }));
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")), before);
    }

    // An event cannot end before it starts: "Salvar" refuses it with the
    // message and the cursor on "Hora Fim", and nothing is written; one
    // that ends as it starts (the blank end taking the start) is saved.
    void endBeforeStartRefused_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("saved");
        QTest::newRow("16:30 às 14:00") << "1630"
                                        << "1400" << false;
        QTest::newRow("14:00 às 13:59") << "1400"
                                        << "1359" << false;
        QTest::newRow("14:00 às 14:00") << "1400"
                                        << "1400" << true;
        QTest::newRow("14:00 às 16:30") << "1400"
                                        << "1630" << true;
    }
    void endBeforeStartRefused() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, saved);
        const int before = testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt();
        QString id;
        QVERIFY(inScreen(QString(), [&](AgendaEventScreen* e) {
            fill(e, QStringLiteral("HORÁRIO INVERTIDO"));
            for (auto [field, typed] : {std::pair{e->startField(), start}, std::pair{e->endField(), end}})
                testing::typeDate(field->edit(), typed);
            e->placeField()->setFocus();
            rec->clear();
            QTest::keyClick(e->placeField(), Qt::Key_F2);
            id = e->eventId();
            if (saved) {
                QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("Registro salvo com sucesso!")});
            } else {
                QCOMPARE(rec->messageTexts(),
                         QStringList{QStringLiteral("A HORA FIM não pode ser anterior à HORA INÍCIO!")});
                QCOMPARE(rec->messages().first().icon, platform::dialogs::Icon::Error);
                QCOMPARE(QApplication::focusWidget(), e->endField()->edit());
                QVERIFY(id.isEmpty());
            }
        }));
        QCOMPARE(testing::scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(),
                 before + (saved ? 1 : 0));
        if (saved)
            QCOMPARE(column(QStringLiteral("HORA_FIM"), id.toInt()).left(5),
                     QTime::fromString(end, QStringLiteral("hhmm")).toString(QStringLiteral("hh:mm")));
    }

    // Times are hh:mm: anything else, blank included, is refused as the
    // field is left, cleared, the focus kept; a blank end takes the start.
    void hoursChecked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("válida") << "0930" << true;
        QTest::newRow("meia-noite") << "0000" << true;
        QTest::newRow("hora 24") << "2400" << false;
        QTest::newRow("minuto 60") << "1260" << false;
        QTest::newRow("pela metade") << "12" << false;
        QTest::newRow("em branco") << "" << false;
    }
    void hoursChecked() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QVERIFY(inScreen(QString(), [&](AgendaEventScreen* e) {
            QLineEdit* start = e->startField()->edit();
            start->setFocus();
            testing::typeText(start, typed);
            rec->clear();
            QTest::keyClick(start, Qt::Key_Tab);
            if (accepted) {
                QVERIFY(rec->messageTexts().isEmpty());
                QCOMPARE(QApplication::focusWidget(), e->endField()->edit());
                // The blank end took the start.
                QCOMPARE(e->endField()->text(), start->text());
            } else {
                QVERIFY(e->startField()->isBlank());
                QTRY_COMPARE(QApplication::focusWidget(), start);
                // Told once: the end field, left by the return, is not checked.
                QCOMPARE(rec->messageTexts().join(u'|'), QStringLiteral("Por favor digite uma hora válida!"));
            }
        }));
    }

    // Opened on a deleted event: told, nothing can be saved. A stored type
    // the screen does not offer shows (and is saved as) "REUNIÃO"; a status
    // marked deleted is offered only to the event that holds it.
    void openingStoredEvents() {
        const int gone =
            addEvent({.id = nextId++, .date = QDate(2024, 6, 1), .deleted = QStringLiteral("S")});
        QVERIFY(inScreen(QString::number(gone), [&](AgendaEventScreen* e) {
            QVERIFY(!e->button(framework::RecordScreen::Button::Salvar)->isEnabled());
            QVERIFY(!e->button(framework::RecordScreen::Button::Excluir)->isEnabled());
            QVERIFY(!e->emailButton()->isEnabled());
        }));
        QCOMPARE(rec->messageTexts().join(u'|'),
                 QStringLiteral("Não foram encontrados dados para este registro!"));

        const int odd = addEvent({.id = nextId++,
                                  .date = QDate(2024, 6, 2),
                                  .status = kRetired,
                                  .type = QStringLiteral("PALESTRA")});
        rec->clear();
        QVERIFY(inScreen(QString::number(odd), [&](AgendaEventScreen* e) {
            QCOMPARE(e->typeList()->currentText(), QStringLiteral("REUNIÃO"));
            // The live statuses by description (five of a new database, two of
            // the cases), and the retired one that the event holds.
            QCOMPARE(e->statusList()->heldId(), QString::number(kRetired));
            QStringList offered = testing::entryTexts(e->statusList());
            offered.removeOne(e->statusList()->currentText());
            QCOMPARE(offered, (QStringList{"ADIADA", "AGENDADA", "CANCELADA", "CONFIRMADA", "DIRETORIA",
                                           "MARCADA", "REALIZADA"}));
            QVERIFY(testing::chooseId(e->statusList(), kConfirmed));
            rec->clear();
            e->save();
            QCOMPARE(rec->messageTexts().join(u'|'),
                     QStringList(QStringList{QStringLiteral("Registro salvo com sucesso!")}).join(u'|'));
            QCOMPARE(e->eventId(), QString::number(odd));
        }));
        QCOMPARE(column(QStringLiteral("EVENTO_REUNIAO"), odd), QStringLiteral("REUNIÃO"));
        QCOMPARE(column(QStringLiteral("ID_STATUS"), odd), QString::number(kConfirmed));
    }

    // The status chosen in one event screen is the next new event's.
    void statusRemembered() {
        const int ev = addEvent({.id = nextId++, .date = QDate(2024, 6, 3), .status = kScheduled});
        QVERIFY(inScreen(QString::number(ev), [&](AgendaEventScreen* e) {
            QVERIFY(testing::chooseId(e->statusList(), kConfirmed, testing::By::Mouse));
        }));
        QVERIFY(inScreen(QString(), [&](AgendaEventScreen* e) {
            QCOMPARE(e->statusList()->heldId(), QString::number(kConfirmed));
            QCOMPARE(e->statusList()->currentText(), QStringLiteral("DIRETORIA"));
        }));
    }

    // "Excluir" asks, marks the event deleted and closes the window; the
    // browser no longer lists it.
    void deleteMarksAndCloses() {
        const QDate day(2024, 7, 9);
        const int ev = addEvent({.id = nextId++, .date = day, .title = QStringLiteral("A EXCLUIR")});
        bool closed = false;
        QVERIFY(inScreen(QString::number(ev), [&](AgendaEventScreen* e) {
            rec->answer(platform::dialogs::Yes);
            QTest::mouseClick(e->button(framework::RecordScreen::Button::Excluir), Qt::LeftButton);
            closed = !e->window()->isVisible();
        }));
        QVERIFY(closed);
        QCOMPARE(rec->messageTexts().join(u'|'),
                 QStringList(QStringList{QStringLiteral("Deseja excluir este registro ?")}).join(u'|'));
        QCOMPARE(column(QStringLiteral("DELETADO"), ev), QStringLiteral("S"));
        auto* a = testing::openScreen<agenda::AgendaScreen>(s, kKey);
        QVERIFY(a);
        a->setReference(day);
        QCOMPARE(a->model()->rowOf(QString::number(ev)), -1);
        QVERIFY(testing::closeScreen(s, kKey));
    }

    // Closing the window with unsaved edits asks; "Não" keeps the window
    // and the edits, "Sim" closes without saving.
    void unsavedEditsAsked() {
        const int ev =
            addEvent({.id = nextId++, .date = QDate(2024, 8, 5), .title = QStringLiteral("ANTES")});
        QVERIFY(inScreen(QString::number(ev), [&](AgendaEventScreen* e) {
            e->titleField()->setFocus();
            e->titleField()->end(false);
            testing::typeText(e->titleField(), QStringLiteral(" E DEPOIS"));
            rec->clear();
            rec->answer(platform::dialogs::No);
            e->window()->close();
            QCOMPARE(rec->messageTexts(), QStringList{framework::RecordCycleScreen::discardQuestion()});
            QVERIFY(e->window()->isVisible());
            QCOMPARE(e->titleField()->text(), QStringLiteral("ANTES E DEPOIS"));
            rec->clear();
            rec->answer(platform::dialogs::Yes);
            e->window()->close();
            QVERIFY(!e->window()->isVisible());
        }));
        QCOMPARE(column(QStringLiteral("REUNIAO"), ev), QStringLiteral("ANTES"));
    }

    // Two workstations on one event: the second save is told of the first
    // one's change; "Sim" shows the other's event, "Não" writes over it.
    void changedElsewhereAsked() {
        const int ev =
            addEvent({.id = nextId++, .date = QDate(2024, 8, 6), .title = QStringLiteral("MINHA")});
        QVERIFY(inScreen(QString::number(ev), [&](AgendaEventScreen* e) {
            testing::exec(QStringLiteral("UPDATE AGENDA SET REUNIAO = 'DELA' WHERE ID = ?"), {ev});
            testing::typeInto(e->placeField(), QStringLiteral("AUDITORIO"));
            rec->clear();
            rec->answer(platform::dialogs::Yes);
            QTest::mouseClick(e->button(framework::RecordScreen::Button::Salvar), Qt::LeftButton);
            QCOMPARE(rec->messageTexts().value(0), framework::RecordCycleScreen::changedElsewhereQuestion());
            QCOMPARE(e->titleField()->text(), QStringLiteral("DELA"));
            QVERIFY(!e->hasUnsavedEdits());
            testing::exec(QStringLiteral("UPDATE AGENDA SET LOCAL = 'SALA 2' WHERE ID = ?"), {ev});
            testing::typeInto(e->titleField(), QStringLiteral("POR CIMA"));
            rec->clear();
            rec->answer(platform::dialogs::No);
            QTest::mouseClick(e->button(framework::RecordScreen::Button::Salvar), Qt::LeftButton);
            QCOMPARE(rec->messageTexts().value(0), framework::RecordCycleScreen::changedElsewhereQuestion());
        }));
        QCOMPARE(column(QStringLiteral("REUNIAO"), ev), QStringLiteral("POR CIMA"));
    }

    // Leaving the remarks with edits in hand saves them.
    void leavingRemarksSaves() {
        const int ev = addEvent({.id = nextId++, .date = QDate(2024, 8, 1)});
        QVERIFY(inScreen(QString::number(ev), [&](AgendaEventScreen* e) {
            e->remarksField()->setFocus();
            testing::typeText(e->remarksField(), QStringLiteral("Levar crachás"));
            QTest::keyClick(e->remarksField(), Qt::Key_Tab);
            // The save runs once the focus has settled, from the event loop.
            QTRY_VERIFY(!rec->messageTexts().isEmpty());
        }));
        QCOMPARE(rec->messageTexts().join(u'|'),
                 QStringList(QStringList{QStringLiteral("Registro salvo com sucesso!")}).join(u'|'));
        QCOMPARE(column(QStringLiteral("OBSERVACAO"), ev), QStringLiteral("Levar crachás"));
    }

    // Without a documents folder the screen says so as it opens, and opens.
    void missingDocumentsFolder() {
        framework::StoreParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"), QStringLiteral("NULL"));
        QVERIFY(inScreen(QString(), [&](AgendaEventScreen* e) {
            QVERIFY(e->button(framework::RecordScreen::Button::Salvar)->isEnabled());
        }));
        framework::StoreParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
        QCOMPARE(
            rec->messageTexts().join(u'|'),
            QStringLiteral("Não foi informado o caminho dos documentos.\r\nEntre no Menu / Configurações e "
                           "infrome o diretório dos DOCUMENTOS."));
    }

    // Documents (kind 6) and photos (kind 7) on their tabs; the photos with
    // thumbnails; a double click on a photo opens the photo.
    void documentsAndPhotos() {
        const int ev = addEvent({.id = nextId++, .date = QDate(2024, 8, 2)});
        const QString code = QString::number(ev);
        int docId = 7600;
        auto add = [&](int kind, const QString& name, const QByteArray& content) {
            const QString dir = framework::documents::destinationFolder(docs, kind, code);
            QDir().mkpath(dir);
            QFile f(QDir(dir).filePath(name));
            if (!f.open(QIODevice::WriteOnly)) return QString();
            f.write(content);
            f.close();
            testing::exec(
                QStringLiteral("INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, "
                               "CAMINHO, DATA_ALTERACAO) VALUES (?, 1, ?, ?, ?, ?, CURRENT_TIMESTAMP)"),
                {docId++, ev, kind, name, framework::documents::storedPath(kind, code, name)});
            return f.fileName();
        };
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        {
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "PNG");
        }
        add(framework::documents::kAgendaDocuments, QStringLiteral("ata.txt"), "ata");
        const QString photo = add(framework::documents::kAgendaPhotos, QStringLiteral("foto.png"), png);
        QVERIFY(!photo.isEmpty());
        QVERIFY(inScreen(code, [&](AgendaEventScreen* e) {
            QCOMPARE(e->documentsTab()->model()->rowCount(), 1);
            QCOMPARE(e->photosTab()->model()->rowCount(), 1);
            QCOMPARE(e->photosTab()->model()->row(0).descricao, QStringLiteral("foto.png"));
            const QVariant thumb =
                e->photosTab()->model()->data(e->photosTab()->model()->index(0, 1), Qt::DecorationRole);
            QVERIFY(thumb.canConvert<QPixmap>());
            QCOMPARE(thumb.value<QPixmap>().width(), 96);
            e->tabs()->setCurrentWidget(e->photosTab());
            QTableView* v = e->photosTab()->view();
            const QRect cell = v->visualRect(v->model()->index(0, 1));
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY(e->deleteDocumentButton()->isEnabled());
            rec->clear();
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        }));
        bool opened = false;
        for (const platform::dialogs::Request& r : rec->requests)
            if (r.kind == platform::dialogs::Kind::OpenPath)
                opened = QFileInfo(r.text).canonicalFilePath() == QFileInfo(photo).canonicalFilePath();
        QVERIFY(opened);
    }
};

QTEST_MAIN(TestAgendaEvent)
#include "tst_agendaevent.moc"
